/*
 * Turns an envelope's token into the signed-in account by way of its session row, or into a
 * failure answer; the result holds an account exactly when the check passed.
 */
#include "server/session_guard.h"

#include "server/action_answers.h"

SessionCheck checkSession(const Json &envelope, Database &database, const SessionPolicy &policy)
{
    const QString token = textOf(envelope, "sessionToken").trimmed();
    if (token.isEmpty())
        return {std::nullopt, failureAnswer("SESSION_REQUIRED", QStringLiteral("请先登录"))};
    const std::optional<SessionRow> session = SessionStore(database, policy).find(token);
    std::optional<AccountRow> account =
        session ? AccountStore(database).findById(session->accountRef) : std::nullopt;
    // A missing session leaves account empty too, so all these cases get one answer.
    if (!account || account->disabled)
        return {std::nullopt,
                failureAnswer("SESSION_INVALID", QStringLiteral("登录已失效，请重新登录"))};
    return {std::move(account), Json()};
}

SessionCheck checkSessionForPhone(const Json &envelope, Database &database,
                                  const SessionPolicy &policy)
{
    SessionCheck check = checkSession(envelope, database, policy);
    // A failed session check skips the comparison and keeps its own answer.
    if (check.account && textOf(envelope, "phone").trimmed() != check.account->phone)
        return {std::nullopt, failureAnswer("PHONE_MISMATCH",
                                            QStringLiteral("请求账号与当前登录账号不一致"))};
    return check;
}
