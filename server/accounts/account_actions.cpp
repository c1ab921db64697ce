#include "server/accounts/account_actions.h"

#include "server/accounts/account_eraser.h"
#include "server/accounts/account_store.h"
#include "server/accounts/session_store.h"
#include "server/accounts/sign_in_answer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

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

ActionReply signIn(const ActionRequest &request, const SessionPolicy &policy)
{
    const Json &envelope = request.envelope;
    Database &database = request.database;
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
                            textOf(envelope, "platform"), request.nowMs);
    }
    const QString token = SessionStore(database, policy).open(account->id, deviceId);
    return signInAnswer(database, *account, token, isTrue(envelope, "deferLearningStats"),
                        request.nowMs);
}

// Resuming is the one action that reads the session itself: a disabled account and a
// token of another device are told apart from an ended session.
ActionReply resume(const ActionRequest &request, const SessionPolicy &policy)
{
    const Json &envelope = request.envelope;
    Database &database = request.database;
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
                        request.nowMs);
}

// Deletes the signed-in account once its password is given again. The password is
// checked like a sign-in checks it (in constant time, an empty one at the same cost).
ActionReply deleteAccount(const ActionRequest &request)
{
    const AccountRow &account = *request.account;
    if (!account.password.matches(textOf(request.envelope, "password")))
        return failureAnswer("PASSWORD_INCORRECT", QStringLiteral("密码不正确，账号未注销"));
    AccountEraser(request.database).erase(account.id, request.nowMs);
    return successAnswer({{"msg", toStdString(QStringLiteral("账号已注销"))}});
}

} // namespace

void addAccountActions(ActionRouter &router, const SessionPolicy &policy)
{
    router.add(QStringLiteral("loginAppAccount"), SessionRule::None,
               [&policy](const ActionRequest &request) { return signIn(request, policy); });
    router.add(QStringLiteral("resumeAppSession"), SessionRule::None,
               [&policy](const ActionRequest &request) { return resume(request, policy); });
    // Signing out always succeeds: an unknown or already ended session is already out.
    router.add(QStringLiteral("logoutAppSession"), SessionRule::None,
               [&policy](const ActionRequest &request) {
                   const QString token = textOf(request.envelope, "sessionToken").trimmed();
                   if (!token.isEmpty())
                       SessionStore(request.database, policy).revoke(token);
                   return successAnswer();
               });
    router.add(QStringLiteral("deleteMyAppAccount"), SessionRule::PhoneChecked, deleteAccount);
}

} // namespace server
