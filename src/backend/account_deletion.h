#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class AccountSummary;
class BackendClient;
class SessionStore;

// Deletes the signed-in account once the student has confirmed it with the password. The
// sign-out that follows a deletion is the session's owner's to run.
class AccountDeletion
{
public:
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        SessionStore &store;
    };

    // Whether the account is gone, and what to tell the student either way.
    struct Outcome
    {
        bool deleted = false;
        QString message;
    };

    explicit AccountDeletion(Dependencies dependencies) : m_deps(dependencies) {}

    // Sends the deletion with the password trimmed (an empty one is sent as well). After a
    // deletion the older credentials file goes too; a refusal changes nothing.
    QCoro::Task<Outcome> deleteAccount(QString password) const;

private:
    Dependencies m_deps;
};
