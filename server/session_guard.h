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
