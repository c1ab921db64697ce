#pragma once

#include "backend/portal_role.h"
#include "core/json.h"

#include <functional>

class AccountSummary;
class BackendClient;

// The last step shared by sign-in and session resume: publishes who is signed in, sets the
// backend client's session fields, hands the answer over as the catalogue's bootstrap and
// starts an immediate upload of the account's queued progress.
class SignInCompletion
{
public:
    // Receives the whole sign-in or resume answer (the catalogue's applyCatalogue).
    using CatalogueSink = std::function<void(const Json &answer)>;
    // Starts a flush of the phone's progress queue that ignores its back-off, without
    // waiting; failures stay inside.
    using ForcedProgressFlush = std::function<void(const QString &phone)>;

    SignInCompletion(BackendClient &backend, AccountSummary &account);

    void setCatalogueSink(CatalogueSink sink) { m_catalogueSink = std::move(sink); }
    void setForcedProgressFlush(ForcedProgressFlush flush) { m_forcedFlush = std::move(flush); }

    // Runs every step whether or not the sign-in screen is still shown and gives the
    // account's role, which the screen hands to the session gate when it still can.
    PortalRole completeSignIn(const QString &phone, const QString &deviceId, const Json &answer);

    // The first non-blank of user.name, realName, displayName; else the last character of
    // user.phone and "同学"; else "已绑定学员".
    static QString displayNameOf(const Json &answer);
    // user.role when `user` is an object, else the top-level role.
    static PortalRole roleOf(const Json &answer);

private:
    BackendClient &m_backend;
    AccountSummary &m_account;
    CatalogueSink m_catalogueSink;
    ForcedProgressFlush m_forcedFlush;
};
