/*
 * Moves the client between signing in and being signed in. Between start and stop, a signed-out
 * gate owns a sign-in controller; its signedIn signal marks the session signed in and removes the
 * controller. signOut, run on request or when the backend reports an expired session, clears the
 * account from the backend and the store, then brings up a fresh controller. m_signingOut covers
 * the awaits in between and holds off sign-ins and a second sign-out.
 */
#include "app/session_gate.h"

#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "core/message_bar.h"

namespace {

qint64 numberOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    // A fraction is cut off, so 1500.9 becomes 1500; a missing or non-numeric value has already
    // become 0.
    return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

} // namespace

SessionGate::SessionGate(SignInController::Dependencies dependencies,
                         std::chrono::milliseconds flushInterval, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_flushTimer.setInterval(flushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &SessionGate::onFlushTick);
}

QString SessionGate::roleName() const
{
    // Cuts off the first 11 characters, the length of the prefix, without comparing them.
    return portalRoleText(m_role).mid(QStringLiteral("PortalRole.").size());
}

void SessionGate::start()
{
    if (m_shown)
        return;
    m_shown = true;
    m_expiryWatch = connect(&m_deps.backend, &BackendClient::sessionExpired, this, [this] {
        // Only an account that is signed in can expire; a refused resume is the sign-in
        // screen's own business.
        if (m_shown && m_signedIn)
            QCoro::connect(signOut(true), this, [] {});
    });
    m_flushTimer.start();
    // While a sign-out is still running no controller is made here; signOut makes it once the
    // store has been dealt with.
    if (!m_signedIn && !m_signingOut)
        replaceSignInController(true);
}

void SessionGate::stop()
{
    if (!m_shown)
        return;
    m_shown = false;
    // start connects this watch anew each time, so leaving it connected would handle one expiry
    // twice after a restart.
    disconnect(m_expiryWatch);
    m_flushTimer.stop();
    replaceSignInController(false);
}

void SessionGate::requestSignOut()
{
    QCoro::connect(signOut(false), this, [] {});
}

void SessionGate::replaceSignInController(bool present)
{
    if (m_signIn)
        m_signIn->deleteLater(); // a flow of the old screen may still be returning
    m_signIn = nullptr;
    if (present) {
        m_signIn = new SignInController(m_deps, m_autoResume, this);
        connect(m_signIn, &SignInController::signedIn, this, &SessionGate::onSignedIn);
    }
    emit signInControllerChanged();
}

void SessionGate::onSignedIn(PortalRole role)
{
    // A sign-in that completes after stop or during a sign-out is ignored, so it can't undo
    // either.
    if (!m_shown || m_signingOut)
        return;
    m_signedIn = true;
    m_role = role;
    emit stateChanged();
    replaceSignInController(false);
}

void SessionGate::onFlushTick()
{
    const QString phone = m_deps.backend.accountPhone();
    if (m_signedIn && !phone.isEmpty() && m_periodicFlush)
        m_periodicFlush(phone);
}

void SessionGate::onProgressEvent(const Json &event)
{
    if (!m_shown || !m_signedIn || !m_localProgress || !event.is_object())
        return;
    const QString phone = m_deps.backend.accountPhone();
    // Progress counts only for the account in use; an event with another phone is dropped.
    if (phone.isEmpty() || textOf(event, "phone") != phone)
        return;
    m_localProgress({textOf(event, "courseId"), textOf(event, "lessonId"),
                     numberOf(event, "positionMs"), numberOf(event, "durationMs"),
                     numberOf(event, "occurredAtMs"), isTrue(event, "completed")});
}

QCoro::Task<> SessionGate::signOut(bool sessionExpired)
{
    if (m_signingOut)
        co_return;
    QPointer<SessionGate> self(this);
    // The dependencies are copied and the phone and token read before the first await: the gate
    // may be destroyed during it, and both values are emptied below.
    const SignInController::Dependencies deps = m_deps;
    const QString phone = deps.backend.accountPhone();
    const QString token = deps.backend.sessionToken();

    m_signingOut = true;
    m_autoResume = false;
    emit stateChanged();
    emit closePagesRequested();
    // With the phone empty, onFlushTick and onProgressEvent stop passing anything on, although
    // m_signedIn stays true until the store is done.
    deps.backend.setSessionToken(QString());
    deps.backend.setAccountPhone(QString());

    // Has to be read before the clearing; it decides whether an expired account's phone is put
    // back.
    const std::optional<Json> stored = co_await deps.store.readStoredSession();
    const bool cleared = !(co_await deps.store.clearStoredSession());
    if (sessionExpired && stored && !phone.isEmpty()) {
        // The next sign-in screen shows the phone but has no token to resume with.
        Json session = Json::object();
        session["account"] = toStdString(phone);
        co_await deps.store.storeSession(std::move(session));
    }
    if (!sessionExpired && !token.isEmpty()) {
        Json request = Json::object();
        request["sessionToken"] = toStdString(token);
        // Best effort: the answer is not used and its failure is not shown.
        QCoro::connect(deps.backend.call(QStringLiteral("logoutAppSession"), std::move(request)),
                       &deps.backend, [](const BackendResult &) {});
    }
    if (self) {
        m_signedIn = false;
        m_signingOut = false;
        emit stateChanged();
        if (m_shown)
            replaceSignInController(true);
    }
    // A failed clearing takes precedence over the expiry text, and an ordinary sign-out that
    // cleared the store shows nothing.
    if (sessionExpired || !cleared)
        deps.messages.show(cleared ? expiredText : clearFailedText);
}
