#include "server/actions/account_actions.h"

#include "core/clock.h"
#include "server/account_eraser.h"
#include "server/account_store.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/actions/sign_in_answer.h"
#include "server/session_guard.h"
#include "server/session_store.h"

namespace {

Json deviceBoundOther()
{
    return failureAnswer("DEVICE_BOUND_OTHER",
                         QStringLiteral("该账号已绑定其他设备，请在原设备登录或联系班主任解绑"));
}

Json accountDisabled()
{
    return failureAnswer("ACCOUNT_DISABLED", QStringLiteral("账号已停用，请联系班主任"));
}

Json signIn(const Json &envelope, Database &database, const SessionPolicy &policy)
{
    const QString phone = textOf(envelope, "phone", textOf(envelope, "account")).trimmed();
    const QString password = textOf(envelope, "password");
    const QString deviceId = textOf(envelope, "deviceId").trimmed();

    AccountStore accounts(database);
    const std::optional<AccountRow> account =
        phone.isEmpty() ? std::nullopt : accounts.findByPhone(phone);
    // An unknown phone is checked against an empty hash at the same cost, and both
    // failures read alike, so the answer does not tell which phones have accounts.
    const bool passwordMatches = (account ? account->password : PasswordHash()).matches(password);
    if (!account || !passwordMatches)
        return failureAnswer("INVALID_CREDENTIALS", QStringLiteral("手机号或密码错误"));
    if (account->disabled)
        return accountDisabled();
    if (deviceId.isEmpty())
        return failureAnswer("INVALID_ARGUMENT", QStringLiteral("缺少设备标识，请重启应用后重试"));

    const std::optional<QString> boundDevice = accounts.boundDevice(account->id);
    if (boundDevice && *boundDevice != deviceId)
        return deviceBoundOther();
    if (!boundDevice) {
        accounts.bindDevice(account->id, deviceId, textOf(envelope, "deviceName"),
                            textOf(envelope, "platform"), policy.clock.nowMs());
    }
    const QString token = SessionStore(database, policy).open(account->id, deviceId);
    return signInAnswer(database, *account, token, isTrue(envelope, "deferLearningStats"),
                        policy.clock.nowMs());
}

Json resume(const Json &envelope, Database &database, const SessionPolicy &policy)
{
    const QString token = textOf(envelope, "sessionToken").trimmed();
    if (token.isEmpty())
        return failureAnswer("SESSION_REQUIRED", QStringLiteral("请先登录"));
    const std::optional<SessionRow> session = SessionStore(database, policy).find(token);
    AccountStore accounts(database);
    const std::optional<AccountRow> account =
        session ? accounts.findById(session->accountRef) : std::nullopt;
    if (!account)
        return failureAnswer("SESSION_INVALID", QStringLiteral("登录已失效，请重新登录"));
    if (account->disabled)
        return accountDisabled();
    // The token is good only on the device it was issued to, and only while the account
    // is still bound to that device.
    const QString deviceId = textOf(envelope, "deviceId").trimmed();
    if (deviceId != session->deviceId || accounts.boundDevice(account->id) != deviceId)
        return deviceBoundOther();
    return signInAnswer(database, *account, QString(), isTrue(envelope, "deferLearningStats"),
                        policy.clock.nowMs());
}

// Deletes the signed-in account once its password is given again. The password is
// checked like a sign-in checks it (in constant time, an empty one at the same cost).
Json deleteAccount(const Json &envelope, Database &database, const SessionPolicy &policy)
{
    const SessionCheck check = checkSessionForPhone(envelope, database, policy);
    if (!check.account)
        return check.failure;
    if (!check.account->password.matches(textOf(envelope, "password")))
        return failureAnswer("PASSWORD_INCORRECT", QStringLiteral("密码不正确，账号未注销"));
    AccountEraser(database).erase(check.account->id, policy.clock.nowMs());
    return successAnswer({{"msg", toStdString(QStringLiteral("账号已注销"))}});
}

} // namespace

void addAccountActions(ActionRouter &router, const SessionPolicy &policy)
{
    router.add(QStringLiteral("loginAppAccount"), [&policy](const Json &envelope, Database &database) {
        return signIn(envelope, database, policy);
    });
    router.add(QStringLiteral("resumeAppSession"), [&policy](const Json &envelope, Database &database) {
        return resume(envelope, database, policy);
    });
    // Signing out always succeeds: an unknown or already ended session is already out.
    router.add(QStringLiteral("logoutAppSession"), [&policy](const Json &envelope, Database &database) {
        const QString token = textOf(envelope, "sessionToken").trimmed();
        if (!token.isEmpty())
            SessionStore(database, policy).revoke(token);
        return successAnswer();
    });
    router.add(QStringLiteral("deleteMyAppAccount"), [&policy](const Json &envelope, Database &database) {
        return deleteAccount(envelope, database, policy);
    });
}
