#pragma once

#include "backend/portal_role.h"
#include "backend/sign_in_flow.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The sign-in screen's form: its fields and their rules, the busy state, the message line
// and the fixed texts. The account work is the SignInFlow's; one form per shown screen, and
// a flow that outlives its form touches no form state.
class SignInForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the session gate")
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY retryOfferedChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(MessageKind messageKind READ messageKind NOTIFY messageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY busyChanged)
    Q_PROPERTY(QString passwordToggleTip READ passwordToggleTip NOTIFY showPasswordChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString userAgreementText READ userAgreementText CONSTANT)
    Q_PROPERTY(QString privacyPolicyText READ privacyPolicyText CONSTANT)
public:
    // How the message line reads: a code that was sent, or a warning (every failure).
    enum class MessageKind { Warning, Success };
    Q_ENUM(MessageKind)

    static constexpr int phoneLength = 11;
    static constexpr int passwordMaxLength = 32;

    // `siteFilingNumber` ends the footer line.
    SignInForm(const SignInFlow &flow, bool autoResume, QString siteFilingNumber,
               QObject *parent = nullptr);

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
    MessageKind messageKind() const;
    // Not busy, an 11-digit phone starting with 1, and a password that is not blank.
    bool canSubmit() const;
    QString submitLabel() const;
    QString passwordToggleTip() const;
    QString footer() const;
    static QString userAgreementText();
    static QString privacyPolicyText();

    // The sign-in button: checks the agreement and the fields, then signs in.
    QCoro::Task<> signIn();
    // Fills in the stored phone and, when allowed and a token is stored, resumes.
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
    // Hands a completed sign-in to the gate, or shows why it did not complete.
    void finish(const SignInFlow::Outcome &outcome);
    void setBusy(bool busy);
    void setRetryOffered(bool offered);
    void setMessage(const QString &message);

    const SignInFlow &m_flow;
    bool m_autoResume;
    QString m_siteFilingNumber;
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
