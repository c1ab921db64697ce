/*
 * Runs the account flows as coroutines that ask the backend, bring the session store into line
 * with the answer and pass a successful answer to the completion object, whose role becomes the
 * outcome. Sign-in stores the token it receives, while resume puts an already stored token on the
 * client before its call and takes it off again on failure. readStoredAccount returns the account
 * and token in the form resume takes. Each flow works on its own copy of the dependencies across
 * its awaits.
 */
#include "backend/sign_in_flow.h"

#include "backend/backend_client.h"
#include "backend/install_device_id.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "core/message_bar.h"

namespace {

const QString signInFailed = QStringLiteral("登录失败");
// Goes to the message bar next to a successful outcome; the other two texts are fallbacks inside a
// failed one.
const QString storageUnavailable = QStringLiteral("本机安全存储不可用，本次登录有效，下次需要重新登录");
const QString resumeFailed = QStringLiteral("暂时无法恢复登录，请重试");

// Refusals that end the stored token: the session is gone for good, the phone stays.
bool endsStoredToken(const QString &code)
{
    // A code not listed here, an empty one included, counts as a passing failure, so resume keeps
    // the token.
    return code == QLatin1String("SESSION_INVALID") || code == QLatin1String("ACCOUNT_DISABLED")
           || code == QLatin1String("DEVICE_BOUND_OTHER");
}

// The answer's message, or the fallback when it has none or only blanks.
QString messageOf(const Json &answer, const QString &fallback)
{
    // Only the test trims: a message with text in it is returned with its own blanks.
    const QString message = textOf(answer, "msg");
    return message.trimmed().isEmpty() ? fallback : message;
}

Json signInRequest(const QString &phone, const QString &password, const QString &deviceId,
                   const QString &platformName)
{
    Json request = Json::object();
    request["account"] = toStdString(phone);
    request["phone"] = toStdString(phone);
    request["password"] = toStdString(password);
    request["deviceId"] = toStdString(deviceId);
    request["deviceName"] = toStdString(ClientIdentity::deviceName);
    request["platform"] = toStdString(platformName);
    request["deviceFingerprint"] = "";
    return request;
}

} // namespace

SignInFlow::SignInFlow(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

QCoro::Task<SignInFlow::Outcome> SignInFlow::signIn(QString phone, QString password,
                                                    bool remember) const
{
    // A copy in the frame: the flow's owner may go away while the answer is awaited.
    const Dependencies deps = m_deps;
    const QString deviceId = co_await installDeviceId(deps.device, deps.folders);
    Json request = signInRequest(phone, password, deviceId, deps.platformName);
    const BackendResult answer =
        co_await deps.backend.call(QStringLiteral("loginAppAccount"), std::move(request));
    // Success needs both the flag and a non-null user. An answer with success true and user null
    // ends as a failed sign-in, before the store is touched.
    const auto user = answer.find("user");
    if (!isTrue(answer, "success") || user == answer.end() || user->is_null())
        co_return Outcome{std::nullopt, messageOf(answer, signInFailed)};

    if (!remember) {
        // Also removes a session that an earlier sign-in with remember on had stored.
        co_await deps.store.clearStoredSession();
    } else {
        Json session = Json::object();
        session["account"] = toStdString(phone);
        session["token"] = toStdString(textOf(answer, "sessionToken"));
        // A failed write does not fail the sign-in: the message is shown and the flow goes on to
        // completeSignIn.
        if (!co_await deps.store.storeSession(std::move(session)))
            deps.messages.show(storageUnavailable);
    }
    co_await deps.store.deleteLegacyCredentials();
    co_return Outcome{deps.completion.completeSignIn(phone, deviceId, answer), QString()};
}

QCoro::Task<SignInFlow::StoredAccount> SignInFlow::readStoredAccount() const
{
    const Dependencies deps = m_deps;
    const SessionStore::LegacyAccount legacy = co_await deps.store.readLegacyAccount();
    const std::optional<Json> stored = co_await deps.store.readStoredSession();
    if (!legacy.account.isEmpty()) {
        if (!stored) {
            // The older file goes only once its account is in the store. If that write fails the
            // file stays, and the next read tries again.
            if (co_await deps.store.storePhoneOnly(legacy.account))
                co_await deps.store.deleteLegacyCredentials();
        } else {
            co_await deps.store.deleteLegacyCredentials();
        }
    }
    // Built from what was read before the move: an account just carried over shows up in
    // legacyAccount, while account stays nullopt.
    StoredAccount result;
    result.legacyAccount = legacy.account;
    if (stored) {
        result.account = textOf(*stored, "account");
        result.token = textOf(*stored, "token");
    }
    co_return result;
}

QCoro::Task<SignInFlow::Outcome> SignInFlow::resume(QString account, QString token) const
{
    const Dependencies deps = m_deps;
    // The token has to be on the client before the call, because the request itself holds only the
    // device id.
    deps.backend.setSessionToken(token.trimmed());
    const QString deviceId = co_await installDeviceId(deps.device, deps.folders);
    Json request = Json::object();
    request["deviceId"] = toStdString(deviceId);
    const BackendResult answer =
        co_await deps.backend.call(QStringLiteral("resumeAppSession"), std::move(request));

    if (isTrue(answer, "success")) {
        Json resumed = answer;
        resumed["sessionToken"] = toStdString(token); // the stored token stays the session's
        co_return Outcome{deps.completion.completeSignIn(account, deviceId, resumed), QString()};
    }

    // Takes back the token set above, so that the client does not go on using one that failed to
    // resume. The store is not changed by this.
    deps.backend.setSessionToken(QString());
    deps.backend.setAccountPhone(QString());
    // SESSION_INVALID, for example, reduces the store to the phone and offers no retry;
    // NETWORK_TIMEOUT leaves the store alone and offers one.
    const bool refused = endsStoredToken(textOf(answer, "code"));
    if (refused)
        co_await deps.store.storePhoneOnly(account);
    co_return Outcome{std::nullopt, messageOf(answer, resumeFailed), !refused};
}
