#include "server/accounts/account_actions.h"

#include "core/clock.h"
#include "server/accounts/account_eraser.h"
#include "server/accounts/account_store.h"
#include "server/accounts/password_attempts.h"
#include "server/accounts/password_verifier.h"
#include "server/accounts/session_store.h"
#include "server/accounts/sign_in_answer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/storage/database.h"

#include <algorithm>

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

Json invalidCredentials()
{
    return failureAnswer("INVALID_CREDENTIALS", QStringLiteral("手机号或密码错误"));
}

QFuture<ActionReply> ready(ActionReply reply)
{
    return QtFuture::makeReadyFuture(std::move(reply));
}

// A wait in whole minutes, rounded up, at least one.
qint64 minutesOf(qint64 waitMs)
{
    return std::max<qint64>(1, (waitMs + 59'999) / 60'000);
}

ActionReply tooManyAttempts(qint64 waitMs)
{
    return failureAnswer("TOO_MANY_ATTEMPTS",
                         QStringLiteral("密码错误次数过多，请 %1 分钟后再试").arg(minutesOf(waitMs)));
}

// Too many password checks wait already, or the server's budget of them is spent; the
// client reads 429 as "busy, try again".
ActionReply serviceBusy()
{
    return {failureAnswer("SERVICE_BUSY", QStringLiteral("服务繁忙，请稍后重试")), 429};
}

// The refusal when the budget of password checks from the request's address, or of the
// whole server, is spent.
std::optional<ActionReply> budgetRefusal(const PasswordAttempts::Budget &budget)
{
    switch (budget.state) {
    case PasswordAttempts::Budget::State::Open:
        return std::nullopt;
    case PasswordAttempts::Budget::State::SourceSpent:
        return ActionReply(failureAnswer("TOO_MANY_ATTEMPTS",
                                         QStringLiteral("登录尝试过于频繁，请 %1 分钟后再试")
                                             .arg(minutesOf(budget.waitMs))));
    case PasswordAttempts::Budget::State::ServerSpent:
        return serviceBusy();
    }
    return std::nullopt;
}

// Why a password of phone, asked from source, may not be checked now, decided before any
// hashing: the phone's back-off, then (unless the check has priority: an account on its
// own device) the address and server budgets, then room in the verifier.
std::optional<ActionReply> checkRefusal(PasswordAttempts &attempts, const PasswordVerifier &verifier,
                                        const QString &phone, const QHostAddress &source,
                                        bool priority)
{
    if (const qint64 waitMs = attempts.phoneWaitMs(phone))
        return tooManyAttempts(waitMs);
    if (!priority) {
        if (std::optional<ActionReply> refusal = budgetRefusal(attempts.budgetFor(source)))
            return refusal;
    }
    if (!verifier.hasRoom(priority))
        return serviceBusy();
    return std::nullopt;
}

// Counts a check of a password of phone when it may run now; the refusal otherwise. The
// counts and the new attempt are one transaction, so that server processes sharing the
// database count one after the other and admit no more checks together than one alone.
std::optional<ActionReply> admitCheck(const ActionRequest &request, const PasswordVerifier &verifier,
                                      const QString &phone, bool priority)
{
    std::optional<ActionReply> refusal;
    request.database.inTransaction([&] {
        PasswordAttempts attempts(request.database, request.nowMs);
        refusal = checkRefusal(attempts, verifier, phone, request.source, priority);
        if (!refusal)
            attempts.checking(phone, request.source);
    });
    return refusal;
}

// What a sign-in sends, read before the request is gone.
struct SignInRequest
{
    QString phone;
    QString password;
    QString deviceId;
    QString deviceName;
    QString platform;
    bool withBootstrap = false;

    static SignInRequest of(const Json &envelope)
    {
        return {textOf(envelope, "phone", textOf(envelope, "account")).trimmed(),
                textOf(envelope, "password"),
                textOf(envelope, "deviceId").trimmed(),
                textOf(envelope, "deviceName"),
                textOf(envelope, "platform"),
                isTrue(envelope, "deferLearningStats")};
    }
};

// After the password matched: the account as it is now (it may have changed while the
// password was checked), its state and its device, then a new session.
ActionReply completeSignIn(Database &database, const AccountServices &services,
                           const SignInRequest &signIn, qint64 accountId)
{
    AccountStore accounts(database);
    const std::optional<AccountRow> account = accounts.findById(accountId);
    if (!account || account->phone != signIn.phone)
        return invalidCredentials();
    if (account->disabled)
        return accountDisabled();
    if (signIn.deviceId.isEmpty())
        return failureAnswer("INVALID_ARGUMENT", QStringLiteral("缺少设备标识，请重启应用后重试"));

    // Told only after the right password, so that the answer says nothing about an
    // account to someone without it; guessing the password is what the back-off limits.
    const qint64 nowMs = services.sessions.clock.nowMs();
    const std::optional<QString> boundDevice = accounts.boundDevice(account->id);
    if (boundDevice && *boundDevice != signIn.deviceId)
        return deviceBoundOther();
    if (!boundDevice)
        accounts.bindDevice(account->id, signIn.deviceId, signIn.deviceName, signIn.platform, nowMs);
    const QString token = SessionStore(database, services.sessions).open(account->id, signIn.deviceId);
    return signInAnswer(database, *account, token, signIn.withBootstrap, nowMs, services.covers);
}

// A phone that failed too often waits before its password is even checked. An unknown
// phone is checked against the verifier's decoy at the same cost and counts alike, and both
// failures read alike, so the answer does not tell which phones have accounts.
//
// A sign-in on the device its account is bound to is what a flood cannot fake (device ids
// are not guessable): it passes the address and server budgets, which a flood spends, and
// goes ahead in the verifier, so that students keep signing in on their own devices during
// a flood. Only someone who names the bound device learns from it that the phone has an
// account.
QFuture<ActionReply> signIn(const ActionRequest &request, const AccountServices &services)
{
    const SignInRequest signIn = SignInRequest::of(request.envelope);
    AccountStore accounts(request.database);
    const std::optional<AccountRow> account =
        signIn.phone.isEmpty() ? std::nullopt : accounts.findByPhone(signIn.phone);
    const bool ownDevice = !signIn.deviceId.isEmpty()
        && accounts.boundDevice(account ? account->id : 0) == signIn.deviceId;
    if (std::optional<ActionReply> refusal =
            admitCheck(request, services.verifier, signIn.phone, ownDevice))
        return ready(*refusal);
    QFuture<bool> check = services.verifier.matches(
        account ? account->password : services.verifier.decoy(), signIn.password, ownDevice);

    Database &database = request.database;
    const qint64 accountId = account ? account->id : 0;
    return check.then(&services.verifier, [&database, services, signIn, accountId](bool matched) {
        if (!matched || accountId == 0)
            return ActionReply(invalidCredentials());
        PasswordAttempts(database, services.sessions.clock.nowMs()).startAfresh(signIn.phone);
        return completeSignIn(database, services, signIn, accountId);
    });
}

// Resuming is the one action that reads the session itself: a disabled account and a
// token of another device are told apart from an ended session.
ActionReply resume(const ActionRequest &request, const AccountServices &services)
{
    const SessionPolicy &policy = services.sessions;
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
                        request.nowMs, services.covers);
}

// Deletes the signed-in account once its password is given again, checked as a sign-in
// checks it: off the event loop, and behind the same back-off for the account's phone.
QFuture<ActionReply> deleteAccount(const ActionRequest &request, const AccountServices &services)
{
    const AccountRow &account = *request.account;
    // The session is the account's own, on its bound device.
    if (std::optional<ActionReply> refusal = admitCheck(request, services.verifier, account.phone, true))
        return ready(*refusal);
    QFuture<bool> check =
        services.verifier.matches(account.password, textOf(request.envelope, "password"), true);

    Database &database = request.database;
    return check.then(&services.verifier, [&database, services, account](bool matched) {
        if (!matched)
            return ActionReply(failureAnswer("PASSWORD_INCORRECT",
                                             QStringLiteral("密码不正确，账号未注销")));
        PasswordAttempts(database, services.sessions.clock.nowMs()).startAfresh(account.phone);
        // Deleted meanwhile by another request of the same session: nothing is left to do.
        const std::optional<AccountRow> current = AccountStore(database).findById(account.id);
        if (!current || current->phone != account.phone)
            return ActionReply(failureAnswer("SESSION_INVALID", QStringLiteral("登录已失效，请重新登录")));
        AccountEraser(database).erase(account.id, services.sessions.clock.nowMs());
        return ActionReply(successAnswer({{"msg", toStdString(QStringLiteral("账号已注销"))}}));
    });
}

} // namespace

void addAccountActions(ActionRouter &router, const AccountServices &services)
{
    router.addDeferred(QStringLiteral("loginAppAccount"), SessionRule::None,
                       [services](const ActionRequest &request) { return signIn(request, services); });
    router.add(QStringLiteral("resumeAppSession"), SessionRule::None,
               [services](const ActionRequest &request) { return resume(request, services); });
    // Signing out always succeeds: an unknown or already ended session is already out.
    router.add(QStringLiteral("logoutAppSession"), SessionRule::None,
               [&policy = services.sessions](const ActionRequest &request) {
                   const QString token = textOf(request.envelope, "sessionToken").trimmed();
                   if (!token.isEmpty())
                       SessionStore(request.database, policy).revoke(token);
                   return successAnswer();
               });
    router.addDeferred(QStringLiteral("deleteMyAppAccount"), SessionRule::PhoneChecked,
                       [services](const ActionRequest &request) {
                           return deleteAccount(request, services);
                       });
}

} // namespace server
