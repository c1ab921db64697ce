/*
 * Filters and checks what is typed into the sign-in form and runs sign-in or resume through the
 * SignInFlow. The slots start, submit and retryResume launch coroutines whose outcome goes to
 * finish, which either emits signedIn or shows the message. m_busy lets one account operation run
 * at a time, and the setters signal only real changes. Since the form may be deleted during a
 * wait, each coroutine checks a QPointer before it touches members again.
 */
#include "screens/sign_in_form.h"

#include "backend/sign_in_flow.h"
#include "core/app_version.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString agreementRequired = QStringLiteral("请先阅读并勾选同意《用户协议》和《隐私政策》");
const QString phoneRequired = QStringLiteral("请输入下单手机号");
const QString passwordRequired = QStringLiteral("请输入密码（在小程序「我的」查看）");
const QString resuming = QStringLiteral("正在恢复登录…");

bool isPhoneNumber(const QString &text)
{
    // A 1 followed by exactly ten digits, anchored at both ends; the static pattern is shared by
    // all calls.
    static const QRegularExpression format(QStringLiteral("^1\\d{10}$"));
    return format.match(text).hasMatch();
}

QString resourceText(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened yields an empty text, with no error reported.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

SignInForm::SignInForm(const SignInFlow &flow, bool autoResume, QString siteFilingNumber,
                       QObject *parent)
    : QObject(parent), m_flow(flow), m_autoResume(autoResume),
      m_siteFilingNumber(std::move(siteFilingNumber))
{
}

void SignInForm::setPhone(const QString &text)
{
    // Other characters are skipped rather than refused, so "1a2-3" becomes "123"; digits after the
    // eleventh are dropped.
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < phoneLength)
            digits.append(c);
    }
    if (digits == m_phone)
        return;
    m_phone = digits;
    emit phoneChanged();
    emit canSubmitChanged();
}

void SignInForm::setPassword(const QString &text)
{
    const QString capped = text.left(passwordMaxLength);
    if (capped == m_password)
        return;
    m_password = capped;
    emit passwordChanged();
    emit canSubmitChanged();
}

void SignInForm::setRemember(bool remember)
{
    // std::exchange stores the new value and returns the old one, so the signal goes out only on a
    // change.
    if (std::exchange(m_remember, remember) != remember)
        emit rememberChanged();
}

void SignInForm::setAgreed(bool agreed)
{
    if (std::exchange(m_agreed, agreed) != agreed)
        emit agreedChanged();
}

void SignInForm::setShowPassword(bool show)
{
    if (std::exchange(m_showPassword, show) != show)
        emit showPasswordChanged();
}

void SignInForm::setBusy(bool busy)
{
    if (std::exchange(m_busy, busy) == busy)
        return;
    emit busyChanged();
    emit canSubmitChanged();
}

void SignInForm::setRetryOffered(bool offered)
{
    if (std::exchange(m_retryOffered, offered) != offered)
        emit retryOfferedChanged();
}

void SignInForm::setMessage(const QString &message)
{
    if (std::exchange(m_message, message) != message)
        emit messageChanged();
}

SignInForm::MessageKind SignInForm::messageKind() const
{
    // The kind is derived from the text, so messageChanged covers both properties; a message
    // without this phrase, even an empty one, counts as a warning.
    return m_message.contains(QStringLiteral("已发送")) ? MessageKind::Success : MessageKind::Warning;
}

bool SignInForm::canSubmit() const
{
    return !m_busy && isPhoneNumber(m_phone.trimmed()) && !m_password.trimmed().isEmpty();
}

QString SignInForm::submitLabel() const
{
    return m_busy ? QStringLiteral("登录中") : QStringLiteral("登录");
}

QString SignInForm::passwordToggleTip() const
{
    return m_showPassword ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
}

QString SignInForm::footer() const
{
    return QStringLiteral("应用版本 %1 · %2").arg(currentVersion, m_siteFilingNumber);
}

QString SignInForm::userAgreementText()
{
    return resourceText(QStringLiteral(":/agreements/user-agreement.txt"));
}

QString SignInForm::privacyPolicyText()
{
    return resourceText(QStringLiteral(":/agreements/privacy-policy.txt"));
}

void SignInForm::start()
{
    // Only the first call gets through; later attempts go through retryResume, which skips this
    // flag.
    if (std::exchange(m_started, true))
        return;
    QCoro::connect(resumeStoredSession(m_autoResume), this, [] {});
}

void SignInForm::submit()
{
    QCoro::connect(signIn(), this, [] {});
}

void SignInForm::retryResume()
{
    QCoro::connect(resumeStoredSession(m_autoResume), this, [] {});
}

QCoro::Task<> SignInForm::signIn()
{
    if (m_busy)
        co_return;
    // canSubmit leaves the agreement out, so the button can be enabled without it and the press is
    // answered here.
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
    setBusy(true);
    setMessage(QString());

    QPointer<SignInForm> self(this);
    const SignInFlow::Outcome outcome = co_await m_flow.signIn(phone, password, m_remember);
    if (self)
        finish(outcome);
}

QCoro::Task<> SignInForm::resumeStoredSession(bool autoResume)
{
    if (m_busy)
        co_return;
    QPointer<SignInForm> self(this);
    const SignInFlow::StoredAccount stored = co_await m_flow.readStoredAccount();
    if (!self)
        co_return;
    // Fills the field first, so that a stored account, if there is one, replaces this phone below.
    if (!stored.legacyAccount.isEmpty()) {
        setPhone(stored.legacyAccount);
        setRemember(true);
    }
    // Busy is not set during the read, so the user may have begun a sign-in meanwhile; the stored
    // phone must not then overwrite the field or start a second operation.
    if (!stored.account || m_busy)
        co_return;
    setPhone(*stored.account);
    // The phone stays filled in even when no resume follows, which leaves just the password to
    // type.
    if (stored.token.isEmpty() || !autoResume)
        co_return;

    setBusy(true);
    // Withdraws the offer of an earlier failure; only a new failure below can bring it back.
    setRetryOffered(false);
    setMessage(resuming);
    const SignInFlow::Outcome outcome = co_await m_flow.resume(*stored.account, stored.token);
    if (!self)
        co_return;
    if (!outcome.role)
        setRetryOffered(outcome.retryOffered);
    finish(outcome);
}

void SignInForm::finish(const SignInFlow::Outcome &outcome)
{
    QPointer<SignInForm> self(this);
    if (outcome.role)
        emit signedIn(*outcome.role); // the gate may remove this form at once
    else
        setMessage(outcome.message);
    // Busy ends last, so the form cannot be submitted again while the receivers of signedIn are
    // still running.
    if (self)
        setBusy(false);
}
