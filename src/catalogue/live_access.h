#pragma once

#include "catalogue/live_session_record.h"

#include <QCoro/QCoroTask>
#include <QString>

class AccountSummary;
class BackendClient;
class DeviceChannel;

// Asks the backend for this viewer's play authorisation of a live session: either the
// stream address to play, or the status text that tells the room why there is none.
class LiveAccess
{
public:
    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
    };

    // Exactly one of the two is set.
    struct Outcome
    {
        QString streamUrl;
        QString statusText;
    };

    explicit LiveAccess(Dependencies dependencies) : m_deps(dependencies) {}

    // Nothing is sent while nobody is signed in or the session has no id. Refusals for a
    // session not yet on air read as "coming soon", whatever their message.
    QCoro::Task<Outcome> authorize(LiveSessionRecord session) const;

private:
    Dependencies m_deps;
};
