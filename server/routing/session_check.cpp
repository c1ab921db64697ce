/*
 * Resolves the envelope's token to a session, then to its account, and judges the result by the
 * action's rule. A result holds an account, a refusal or neither, but not both.
 */
#include "server/routing/session_check.h"

#include "server/accounts/session_store.h"
#include "server/routing/action_answers.h"

namespace server {

namespace {

SessionCheck refused(const char *code, const QString &msg)
{
    return {std::nullopt, failureAnswer(code, msg)};
}

} // namespace

SessionCheck SessionCheck::of(SessionRule rule, const Json &envelope, Database &database,
                              const SessionPolicy &policy)
{
    if (rule == SessionRule::None)
        return {};
    const QString token = textOf(envelope, "sessionToken").trimmed();
    const std::optional<SessionRow> session =
        token.isEmpty() ? std::nullopt : SessionStore(database, policy).find(token);
    std::optional<AccountRow> account =
        session ? AccountStore(database).findById(session->accountRef) : std::nullopt;
    // Dropping a disabled account here makes it look like a dead session to every rule below.
    if (account && account->disabled)
        account.reset();
    // This must come before the refusals, since Optional lets a request through without an
    // account.
    if (rule == SessionRule::Optional)
        return {std::move(account), std::nullopt};

    if (token.isEmpty())
        return refused("SESSION_REQUIRED", QStringLiteral("请先登录"));
    if (!account)
        return refused("SESSION_INVALID", QStringLiteral("登录已失效，请重新登录"));
    // The account is known to exist from here on, so reading its phone is valid.
    if (rule == SessionRule::PhoneChecked && textOf(envelope, "phone").trimmed() != account->phone)
        return refused("PHONE_MISMATCH", QStringLiteral("请求账号与当前登录账号不一致"));
    return {std::move(account), std::nullopt};
}

} // namespace server
