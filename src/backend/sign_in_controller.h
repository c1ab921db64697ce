#pragma once

#include "backend/folder_environment.h"
#include "backend/portal_role.h"

#include <QCoro/QCoroTask>
#include <QObject>

class BackendClient;
class DeviceChannel;
class MessageBar;
class SessionStore;
class SignInCompletion;

// The sign-in screen's state and its two flows: signing in with phone and password, and
// resuming the stored session when the screen is first shown (or by the retry button).
// One controller per shown screen; the flows keep running to the end of their session
// work when the screen goes away, but touch the screen only while it exists.
class SignInController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY retryOfferedChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString messageColor READ messageColor NOTIFY messageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY busyChanged)
    Q_PROPERTY(QString passwordToggleTip READ passwordToggleTip NOTIFY showPasswordChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString userAgreementText READ userAgreementText CONSTANT)
    Q_PROPERTY(QString privacyPolicyText READ privacyPolicyText CONSTANT)
public:
    // The process-wide objects the flows use; all outlive every controller.
    struct Dependencies
    {
        BackendClient &backend;
        DeviceChannel &device;
        SessionStore &store;
        SignInCompletion &completion;
        MessageBar &messages;
        FolderEnvironment folders = FolderEnvironment::fromProcess();
        QString platformName = hostPlatformName();
        QString siteFilingNumber;
    };

    static constexpr int phoneLength = 11;
    static constexpr int passwordMaxLength = 32;
    static constexpr auto deviceName = "Veltrano Student App";

    SignInController(Dependencies dependencies, bool autoResume, QObject *parent = nullptr);

    QString phone() const { return m_phone; }
    // Keeps digits only, at most 11.
    void setPhone(const QString &text);
    QString password() const { return m_password; }
    // Keeps at most 32 characters.
    void setPassword(const QString &text);
    bool remember() const { return m_remember; }
    void setRemember(bool remember);
    bool agreed() const { return m_agreed; }
    void setAgreed(bool agreed);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    bool busy() const { return m_busy; }
    bool retryOffered() const { return m_retryOffered; }
    QString message() const { return m_message; }
    QString messageColor() const;
    // Not busy, an 11-digit phone starting with 1, and a password that is not blank.
    bool canSubmit() const;
    QString submitLabel() const;
    QString passwordToggleTip() const;
    QString footer() const;
    static QString userAgreementText();
    static QString privacyPolicyText();

    // The platform name the sign-in request carries ("windows", "linux", "macos").
    static QString hostPlatformName();

    QCoro::Task<> signIn();
    QCoro::Task<> resumeStoredSession(bool autoResume);

public slots:
    // Called once when the screen is first shown: resumes the stored session.
    void start();
    // The sign-in button.
    void submit();
    // The retry button: resumes again with the same auto-resume flag.
    void retryResume();

signals:
    // A sign-in or resume completed while the screen was shown.
    void signedIn(PortalRole role);
    void phoneChanged();
    void passwordChanged();
    void rememberChanged();
    void agreedChanged();
    void showPasswordChanged();
    void busyChanged();
    void retryOfferedChanged();
    void messageChanged();
    void canSubmitChanged();

private:
    void setBusy(bool busy);
    void setRetryOffered(bool offered);
    void setMessage(const QString &message);

    Dependencies m_deps;
    bool m_autoResume;
    bool m_started = false;
    QString m_phone;
    QString m_password;
    bool m_remember = true;
    bool m_agreed = false;
    bool m_showPassword = false;
    bool m_busy = false;
    bool m_retryOffered = false;
    QString m_message;
};
