#pragma once

#include "core/json.h"
#include "server/account_store.h"
#include "server/session_store.h"

// What checking an envelope's session gave: the signed-in account, or the failure answer
// to send instead.
struct SessionCheck
{
    std::optional<AccountRow> account;
    Json failure;
};

// The check every account action runs first: the envelope's sessionToken must name a live
// session of an enabled account. No token gives SESSION_REQUIRED; an unknown, expired or
// revoked token, or one of a disabled account, gives SESSION_INVALID so that the client
// signs out.
SessionCheck checkSession(const Json &envelope, Database &database, const SessionPolicy &policy);

// checkSession, and then the request's `phone` must be the signed-in account's; any other
// (or none) gives PHONE_MISMATCH. The account always comes from the session: the phone
// only guards against a client acting for an account it is no longer signed in as.
SessionCheck checkSessionForPhone(const Json &envelope, Database &database,
                                  const SessionPolicy &policy);
