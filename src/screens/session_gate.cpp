/*
 * Holds the signed-in state and creates or drops the sign-in form to match it. The form's signedIn
 * signal leads to onSignedIn, which records the role and removes the form; signOut, begun by the
 * user or by the backend's expiry signal, clears the session and brings a new form if the gate is
 * shown. The shown, signed-in and signing-out flags decide which events count, so start must run
 * before sign-ins, expiries or progress events have an effect.
 */
#include "screens/session_gate.h"

#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "core/message_bar.h"
#include "core/tolerant_readers.h"
#include "screens/screens_logging.h"

SessionGate::SessionGate(SignInFlow::Dependencies dependencies, QString siteFilingNumber,
                         std::chrono::milliseconds flushInterval, QObject *parent)
    : QObject(parent), m_deps(dependencies), m_flow(std::move(dependencies)),
      m_siteFilingNumber(std::move(siteFilingNumber))
{
    m_flushTimer.setInterval(flushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &SessionGate::onFlushTick);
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
    // A gate shown again while signed in keeps its state, and during a sign-out the form is left
    // to signOut, which creates it at its end.
    if (!m_signedIn && !m_signingOut)
        replaceSignInForm(true);
}

void SessionGate::stop()
{
    if (!m_shown)
        return;
    m_shown = false;
    disconnect(m_expiryWatch);
    m_flushTimer.stop();
    replaceSignInForm(false);
}

void SessionGate::requestSignOut()
{
    QCoro::connect(signOut(false), this, [] {});
}

void SessionGate::replaceSignInForm(bool present)
{
    if (m_signIn)
        m_signIn->deleteLater(); // a flow of the old screen may still be returning
    m_signIn = nullptr;
    if (present) {
        m_signIn = new SignInForm(m_flow, m_autoResume, m_siteFilingNumber, this);
        connect(m_signIn, &SignInForm::signedIn, this, &SessionGate::onSignedIn);
    }
    emit signInFormChanged();
}

void SessionGate::onSignedIn(PortalRole role)
{
    // A result that arrives after stop or during a sign-out must not mark the gate as signed in.
    if (!m_shown || m_signingOut)
        return;
    m_signedIn = true;
    m_role = role;
    emit stateChanged();
    replaceSignInForm(false);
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
    // Progress recorded under another phone is dropped, so it cannot be applied to the present
    // account.
    if (phone.isEmpty() || textOf(event, "phone") != phone)
        return;
    // Only numbers count: the recorder writes numbers, and a text is no position.
    const auto number = [&event](const char *key) {
        const Json &value = fieldOf(event, key);
        return value.is_number() ? readInt(value) : 0;
    };
    m_localProgress({textOf(event, "courseId"), textOf(event, "lessonId"), number("positionMs"),
                     number("durationMs"), number("occurredAtMs"), isTrue(event, "completed")});
}

QCoro::Task<> SessionGate::signOut(bool sessionExpired)
{
    if (m_signingOut)
        co_return;
    QPointer<SessionGate> self(this);
    // A copy in the coroutine's frame, because the gate and its members may be gone after any of
    // the waits below.
    const SignInFlow::Dependencies deps = m_deps;
    // Phone and token are read before the fields are cleared; the steps after the waits still need
    // them.
    const QString phone = deps.backend.accountPhone();
    const QString token = deps.backend.sessionToken();

    m_signingOut = true;
    m_autoResume = false;
    emit stateChanged();
    emit closePagesRequested();
    deps.backend.setSessionToken(QString());
    // With the phone empty, the flush tick and the progress events do nothing during the waits,
    // although m_signedIn is still true.
    deps.backend.setAccountPhone(QString());

    const std::optional<Json> stored = co_await deps.store.readStoredSession();
    // A result that tests true means failure, hence the negation.
    const bool cleared = !(co_await deps.store.clearStoredSession());
    if (!cleared)
        qCWarning(lcSession) << "the stored session could not be cleared at sign-out";
    if (sessionExpired && stored && !phone.isEmpty())
        co_await deps.store.storePhoneOnly(phone);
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
            replaceSignInForm(true);
    }
    // Uses only the copied dependencies, so the message appears even if the gate is gone. A failed
    // clearing takes precedence over the expiry text.
    if (sessionExpired || !cleared)
        deps.messages.show(cleared ? expiredText : clearFailedText);
}
