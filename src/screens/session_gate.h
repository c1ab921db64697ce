#pragma once

#include "backend/portal_role.h"
#include "backend/sign_in_flow.h"
#include "core/json.h"
#include "screens/sign_in_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <QtQml/qqmlregistration.h>

// Behind the configuration gate: the sign-in screen while nobody is signed in, the portal
// once somebody is, and a progress page while signing out. While shown and signed in it
// signs out on an expired session, asks the account's progress queue to flush on a timer
// and forwards the account's local progress events to the catalogue.
class SessionGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per process, made at start-up")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY stateChanged)
    Q_PROPERTY(bool autoResume READ autoResume NOTIFY stateChanged)
    Q_PROPERTY(PortalRoles::PortalRole role READ role NOTIFY stateChanged)
    // The shown sign-in screen's form; null while signed in or signing out.
    Q_PROPERTY(SignInForm *signInForm READ signInForm NOTIFY signInFormChanged)
public:
    // Asks the phone's progress queue to flush, respecting its back-off, without waiting.
    using PeriodicFlush = std::function<void(const QString &phone)>;

    // One local progress event as the catalogue applies it.
    struct LocalProgress
    {
        QString courseId;
        QString lessonId;
        qint64 positionMs = 0;
        qint64 durationMs = 0;
        qint64 occurredAtMs = 0;
        bool completed = false;
    };
    using LocalProgressSink = std::function<void(const LocalProgress &progress)>;

    static constexpr std::chrono::milliseconds defaultFlushInterval{30000};
    static inline const QString expiredText =
        QStringLiteral("登录已失效，请重新登录，学习记录会保留");
    static inline const QString clearFailedText =
        QStringLiteral("本机登录存储清除失败，请勿在共享设备上保留登录；本次已退出");

    // `siteFilingNumber` ends the sign-in screen's footer.
    SessionGate(SignInFlow::Dependencies dependencies, QString siteFilingNumber,
                std::chrono::milliseconds flushInterval = defaultFlushInterval,
                QObject *parent = nullptr);

    bool signedIn() const { return m_signedIn; }
    bool signingOut() const { return m_signingOut; }
    bool autoResume() const { return m_autoResume; }
    bool isShown() const { return m_shown; }
    PortalRole role() const { return m_role; }
    SignInForm *signInForm() const { return m_signIn; }

    void setPeriodicFlush(PeriodicFlush flush) { m_periodicFlush = std::move(flush); }
    void setLocalProgressSink(LocalProgressSink sink) { m_localProgress = std::move(sink); }

    // Ends the session: clears the session fields and the stored session (keeping the
    // phone after an expiry), tells the backend unless the session expired, and returns
    // to the sign-in screen without automatic resume. Refused while already running.
    QCoro::Task<> signOut(bool sessionExpired = false);

public slots:
    // The view appeared: starts the expiry watch, the flush timer and the event forwarding.
    void start();
    // The view went away: ends them.
    void stop();
    // The portal's sign-out button.
    void requestSignOut();
    // One event of the progress recorder's stream (its JSON form, with `phone`).
    void onProgressEvent(const Json &event);

signals:
    void stateChanged();
    void signInFormChanged();
    // Every page opened above the portal's first page must close.
    void closePagesRequested();

private:
    void onSignedIn(PortalRole role);
    void onFlushTick();
    void replaceSignInForm(bool present);

    SignInFlow::Dependencies m_deps;
    SignInFlow m_flow;
    QString m_siteFilingNumber;
    QTimer m_flushTimer;
    QMetaObject::Connection m_expiryWatch;
    PeriodicFlush m_periodicFlush;
    LocalProgressSink m_localProgress;
    QPointer<SignInForm> m_signIn;
    bool m_shown = false;
    bool m_signedIn = false;
    bool m_signingOut = false;
    bool m_autoResume = true;
    PortalRole m_role = PortalRole::student;
};
