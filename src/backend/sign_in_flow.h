#pragma once

#include "backend/client_identity.h"
#include "backend/folder_environment.h"
#include "backend/portal_role.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class BackendClient;
class DeviceChannel;
class MessageBar;
class SessionStore;
class SignInCompletion;

// The account side of the sign-in screen: signing in with phone and password, resuming the
// stored session, and carrying the account of an older credentials file over once. Every
// flow finishes its session work even when the screen that started it goes away meanwhile,
// and ends in an outcome for the screen to show.
class SignInFlow
{
public:
    // The process-wide objects the flows use; all outlive every flow.
    struct Dependencies
    {
        BackendClient &backend;
        DeviceChannel &device;
        SessionStore &store;
        SignInCompletion &completion;
        MessageBar &messages;
        FolderEnvironment folders = FolderEnvironment::fromProcess();
        QString platformName = ClientIdentity::hostPlatformName();
    };

    // How a sign-in or resume ended: the account's role when it completed (the session
    // fields, the account summary and the catalogue are then set), else the message to show.
    struct Outcome
    {
        std::optional<PortalRole> role;
        QString message;
        // A resume that failed for a passing reason kept the stored token for another try.
        bool retryOffered = false;
    };

    // What the screen fills in before the student types: the account of the older
    // credentials file ("" when there is none), and the stored session's account and token.
    struct StoredAccount
    {
        QString legacyAccount;
        std::optional<QString> account; // nullopt when no session is stored
        QString token;
    };

    explicit SignInFlow(Dependencies dependencies);

    // Sends the sign-in for a checked phone and a non-blank password (both trimmed). On
    // success the session is stored when `remember` is on and cleared otherwise, the older
    // credentials file goes, and the sign-in completes.
    QCoro::Task<Outcome> signIn(QString phone, QString password, bool remember) const;

    // Reads the older credentials file and the stored session. The file's account is moved
    // into the store once (when the store holds nothing) and the file is then deleted; its
    // token is never used.
    QCoro::Task<StoredAccount> readStoredAccount() const;

    // Resumes the stored session of `account` with its token. A refusal that ends the
    // session for good keeps only the phone in the store; any other failure keeps the
    // token and offers a retry.
    QCoro::Task<Outcome> resume(QString account, QString token) const;

private:
    Dependencies m_deps;
};
