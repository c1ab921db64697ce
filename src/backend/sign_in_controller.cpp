/*
 * Holds the state of the sign-in screen and runs its two coroutines, signIn and
 * resumeStoredSession. Both return at once while m_busy is set, copy the dependencies before their
 * first co_await, and watch the controller through a QPointer because it may be destroyed while
 * they wait. Success in either goes through completeSignIn and then the signedIn signal; failure
 * ends in a message. The setters emit only when a value really changes.
 */
#include "backend/sign_in_controller.h"

#include "backend/backend_client.h"
#include "backend/install_device_id.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "core/app_version.h"
#include "core/message_bar.h"
#include "host/device_channel.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString agreementRequired = QStringLiteral("请先阅读并勾选同意《用户协议》和《隐私政策》");
const QString phoneRequired = QStringLiteral("请输入下单手机号");
const QString passwordRequired = QStringLiteral("请输入密码（在小程序「我的」查看）");
const QString signInFailed = QStringLiteral("登录失败");
const QString signInUnavailable = QStringLiteral("登录服务暂时不可用");
const QString storageUnavailable = QStringLiteral("本机安全存储不可用，本次登录有效，下次需要重新登录");
const QString resuming = QStringLiteral("正在恢复登录…");
const QString resumeFailed = QStringLiteral("暂时无法恢复登录，请重试");

bool isPhoneNumber(const QString &text)
{
    static const QRegularExpression format(QStringLiteral("^1\\d{10}$"));
    return format.match(text).hasMatch();
}

// Refusals that end the stored token: the session is gone for good, the phone stays.
bool endsStoredToken(const QString &code)
{
    // Any other code, or none, leaves the stored token in place and brings up the retry button.
    return code == QLatin1String("SESSION_INVALID") || code == QLatin1String("ACCOUNT_DISABLED")
           || code == QLatin1String("DEVICE_BOUND_OTHER");
}

// The answer's message, or the fallback when it has none or only blanks.
QString messageOf(const Json &answer, const QString &fallback)
{
    // Blanks are trimmed only for the test; a message with text is given unchanged.
    const QString message = textOf(answer, "msg");
    return message.trimmed().isEmpty() ? fallback : message;
}

QString resourceText(const QString &path)
{
    // A resource that cannot be opened gives an empty text, not an error.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

SignInController::SignInController(Dependencies dependencies, bool autoResume, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_autoResume(autoResume)
{
}

void SignInController::setPhone(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // Digits after the eleventh are dropped, so "139-0000-12345" is kept as "13900001234".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < phoneLength)
            digits.append(c);
    }
    // The filtered digits are compared, so input that differs only in separators emits nothing.
    if (digits == m_phone)
        return;
    m_phone = digits;
    emit phoneChanged();
    emit canSubmitChanged();
}

void SignInController::setPassword(const QString &text)
{
    const QString capped = text.left(passwordMaxLength);
    if (capped == m_password)
        return;
    m_password = capped;
    emit passwordChanged();
    emit canSubmitChanged();
}

void SignInController::setRemember(bool remember)
{
    // exchange stores the new value and returns the old one, so setting and detecting a change are
    // one step.
    if (std::exchange(m_remember, remember) != remember)
        emit rememberChanged();
}

void SignInController::setAgreed(bool agreed)
{
    if (std::exchange(m_agreed, agreed) != agreed)
        emit agreedChanged();
}

void SignInController::setShowPassword(bool show)
{
    if (std::exchange(m_showPassword, show) != show)
        emit showPasswordChanged();
}

void SignInController::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) == busy)
        return;
    emit busyChanged();
    // canSubmit reads m_busy, so without this signal a bound button would keep its old state.
    emit canSubmitChanged();
}

void SignInController::setRetryOffered(bool offered)
{
    if (std::exchange(m_retryOffered, offered) != offered)
        emit retryOfferedChanged();
}

void SignInController::setMessage(const QString &message)
{
    if (std::exchange(m_message, message) != message)
        emit messageChanged();
}

QString SignInController::messageColor() const
{
    // The colour follows from the wording: a message containing "已发送" is green, others are amber.
    // Changing that text changes the colour too.
    return m_message.contains(QStringLiteral("已发送")) ? QStringLiteral("#0C8F61")
                                                       : QStringLiteral("#B45309");
}

bool SignInController::canSubmit() const
{
    // The agreement is left out on purpose of this test: a press without it reaches signIn, which
    // shows the message asking for it.
    return !m_busy && isPhoneNumber(m_phone.trimmed()) && !m_password.trimmed().isEmpty();
}

QString SignInController::submitLabel() const
{
    return m_busy ? QStringLiteral("登录中") : QStringLiteral("登录");
}

QString SignInController::passwordToggleTip() const
{
    return m_showPassword ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
}

QString SignInController::footer() const
{
    return QStringLiteral("应用版本 %1 · %2").arg(currentVersion, m_deps.siteFilingNumber);
}

QString SignInController::userAgreementText()
{
    return resourceText(QStringLiteral(":/agreements/user-agreement.txt"));
}

QString SignInController::privacyPolicyText()
{
    return resourceText(QStringLiteral(":/agreements/privacy-policy.txt"));
}

QString SignInController::hostPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

void SignInController::start()
{
    // Later calls do nothing, so showing the screen again starts no second resume. retryResume
    // does not pass through this flag.
    if (std::exchange(m_started, true))
        return;
    // The callback is empty because the flow reports its outcome through properties and signals.
    QCoro::connect(resumeStoredSession(m_autoResume), this, [] {});
}

void SignInController::submit()
{
    QCoro::connect(signIn(), this, [] {});
}

void SignInController::retryResume()
{
    QCoro::connect(resumeStoredSession(m_autoResume), this, [] {});
}

QCoro::Task<> SignInController::signIn()
{
    // A second press while a request is under way ends here.
    if (m_busy)
        co_return;
    if (!m_agreed) {
        setMessage(agreementRequired);
        co_return;
    }
    const QString phone = m_phone.trimmed();
    const QString password = m_password.trimmed();
    if (!isPhoneNumber(phone)) {
        setMessage(phoneRequired);
        co_return;
    }
    if (password.isEmpty()) {
        setMessage(passwordRequired);
        co_return;
    }
    // Copied before the first co_await, like phone and password, so edits on the screen meanwhile
    // do not change what is sent or stored.
    const bool remember = m_remember;
    setBusy(true);
    setMessage(QString());

    // The session work below finishes even when the screen goes away meanwhile; only the
    // screen's own state needs the controller.
    QPointer<SignInController> self(this);
    // m_deps goes away with the controller, while this copy lives in the coroutine; the objects it
    // refers to outlive both.
    const Dependencies deps = m_deps;
    QString failure;
    std::optional<PortalRole> role;
    try {
        const QString deviceId = co_await installDeviceId(deps.device, deps.folders);
        Json request = Json::object();
        request["account"] = toStdString(phone);
        request["phone"] = toStdString(phone);
        request["password"] = toStdString(password);
        request["deviceId"] = toStdString(deviceId);
        request["deviceName"] = deviceName;
        request["platform"] = toStdString(deps.platformName);
        request["deviceFingerprint"] = "";
        const BackendResult answer =
            co_await deps.backend.call(QStringLiteral("loginAppAccount"), std::move(request));
        const auto user = answer.find("user");
        // A success whose user is missing or null is handled as a refusal.
        if (isTrue(answer, "success") && user != answer.end() && !user->is_null()) {
            // Clearing also drops a session remembered earlier, which would otherwise be resumed
            // at the next start.
            if (!remember) {
                co_await deps.store.clearStoredSession();
            } else {
                Json session = Json::object();
                session["account"] = toStdString(phone);
                session["token"] = toStdString(textOf(answer, "sessionToken"));
                // A storage failure does not undo the sign-in: the user is told and the flow goes
                // on.
                if (!co_await deps.store.storeSession(std::move(session)))
                    deps.messages.show(storageUnavailable);
            }
            // Done whether or not the session is remembered, so the old file cannot fill in its
            // account at the next start.
            co_await deps.store.deleteLegacyCredentials();
            // role also serves as the success flag below: it is set last, so an exception anywhere
            // in the block leaves it empty.
            role = deps.completion.completeSignIn(phone, deviceId, answer);
        } else {
            failure = messageOf(answer, signInFailed);
        }
    } catch (...) {
        failure = signInUnavailable;
    }
    // From here on members are touched, and the controller may have been destroyed during a
    // co_await.
    if (!self)
        co_return;
    if (role) {
        // A receiver of signedIn may close the screen and destroy the controller, hence the second
        // test before setBusy.
        emit signedIn(*role);
        if (!self)
            co_return;
    } else {
        setMessage(failure);
    }
    setBusy(false);
}

QCoro::Task<> SignInController::resumeStoredSession(bool autoResume)
{
    if (m_busy)
        co_return;
    QPointer<SignInController> self(this);
    const Dependencies deps = m_deps;

    const SessionStore::LegacyAccount legacy = co_await deps.store.readLegacyAccount();
    if (!self)
        co_return;
    if (!legacy.account.isEmpty()) {
        setPhone(legacy.account);
        setRemember(true);
    }
    const std::optional<Json> stored = co_await deps.store.readStoredSession();
    // The legacy file is carried over once: into the store when it holds nothing, then
    // removed. Its token is never used.
    if (!legacy.account.isEmpty()) {
        // A `signed-out` marker also makes `stored` empty. Storing the account then removes the
        // marker, but with no token there is nothing to resume.
        if (!stored) {
            Json session = Json::object();
            session["account"] = toStdString(legacy.account);
            // The file is deleted only once the store holds the account; after a failed write it
            // stays for the next attempt.
            if (co_await deps.store.storeSession(std::move(session)))
                co_await deps.store.deleteLegacyCredentials();
        } else {
            co_await deps.store.deleteLegacyCredentials();
        }
    }
    // m_busy is tested again because a sign-in may have begun during the reads above. `stored` was
    // read before the carry-over, so a run that has just moved the old account stops here with
    // only the phone filled in.
    if (!self || !stored || m_busy)
        co_return;
    const QString account = textOf(*stored, "account");
    const QString token = textOf(*stored, "token");
    setPhone(account);
    // The phone is filled in even when resuming is switched off or no token is kept.
    if (token.isEmpty() || !autoResume)
        co_return;

    setBusy(true);
    setRetryOffered(false);
    setMessage(resuming);

    // The request body carries only the device identifier, so the token must be with the backend
    // client before the call.
    deps.backend.setSessionToken(token.trimmed());
    const QString deviceId = co_await installDeviceId(deps.device, deps.folders);
    Json request = Json::object();
    request["deviceId"] = toStdString(deviceId);
    const BackendResult answer =
        co_await deps.backend.call(QStringLiteral("resumeAppSession"), std::move(request));

    if (isTrue(answer, "success")) {
        Json resumed = answer;
        // completeSignIn takes the client's token from this field, so the stored token is put
        // there and replaces any the answer holds.
        resumed["sessionToken"] = toStdString(token);
        const PortalRole role = deps.completion.completeSignIn(account, deviceId, resumed);
        if (!self)
            co_return;
        emit signedIn(role);
        if (!self)
            co_return;
        setBusy(false);
        co_return;
    }

    // Done before the test of `self`, so a failed resume leaves no token or phone in the shared
    // client even when the screen is gone.
    deps.backend.setSessionToken(QString());
    deps.backend.setAccountPhone(QString());
    const bool refused = endsStoredToken(textOf(answer, "code"));
    if (refused) {
        // Writes the account without the ended token, so the next start shows the phone but makes
        // no resume call.
        Json session = Json::object();
        session["account"] = toStdString(account);
        co_await deps.store.storeSession(std::move(session));
    }
    if (!self)
        co_return;
    // Retrying makes sense only while the token is still stored; after a refusal the user has to
    // sign in with the password.
    setRetryOffered(!refused);
    setMessage(messageOf(answer, resumeFailed));
    setBusy(false);
}
