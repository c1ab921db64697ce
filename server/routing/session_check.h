#pragma once

#include "core/json.h"
#include "server/accounts/account_store.h"

#include <optional>

namespace server {

class Database;
struct SessionPolicy;

// What an action needs of the envelope's session before its handler runs.
enum class SessionRule {
    None,         // open to everybody; the session token is not read
    Optional,     // the signed-in account when the token names a live session, else none
    Required,     // a live session of an enabled account
    PhoneChecked, // Required, and the request's `phone` must be that account's
};

// What checking an envelope's session under a rule gave: the signed-in account (none
// under None, and under Optional without a live session), or the refusal to send instead.
struct SessionCheck
{
    std::optional<AccountRow> account;
    std::optional<Json> refusal;

    // Required: no token gives SESSION_REQUIRED; an unknown, expired or revoked token, or
    // one of a disabled account, gives SESSION_INVALID so that the client signs out.
    // PhoneChecked: then a `phone` other than the account's (or none) gives PHONE_MISMATCH;
    // the account always comes from the session, the phone only guards against a client
    // acting for an account it is no longer signed in as.
    static SessionCheck of(SessionRule rule, const Json &envelope, Database &database,
                           const SessionPolicy &policy);
};

} // namespace server
