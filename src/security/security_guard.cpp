#include "security/security_guard.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/client_identity.h"
#include "core/clock.h"
#include "security/security_logging.h"

#include <QPointer>
#include <QVariantMap>

namespace {

const QString recorderSource = QStringLiteral("recorder");

QString rawTypeOf(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap) {
        const QVariant type = arguments.toMap().value(QStringLiteral("type"));
        return type.isNull() ? QStringLiteral("screen_record") : type.toString();
    }
    return arguments.toString();
}

bool coversWindow(const QString &key)
{
    return key == u"screen_record" || key.contains(u"capture_proxy");
}

QString noticeFor(const QString &key)
{
    if (key == u"screenshot")
        return QStringLiteral("检测到截图，已记录安全提醒");
    if (key.contains(u"record") || key.contains(u"mirror"))
        return QStringLiteral("检测到录屏/投屏风险，已记录安全提醒");
    return QStringLiteral("检测到播放安全风险，已记录提醒");
}

} // namespace

SecurityGuard::SecurityGuard(BackendClient &backend, const AccountSummary &account, Clock &clock,
                             std::chrono::milliseconds noticeTime, QObject *parent)
    : QObject(parent), m_backend(backend), m_account(account), m_clock(clock),
      m_noticeTime(noticeTime)
{
}

int SecurityGuard::addRiskListener(RiskListener listener)
{
    const int handle = m_nextListenerHandle++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void SecurityGuard::removeRiskListener(int handle)
{
    m_listeners.erase(handle);
}

void SecurityGuard::handleNativeCall(const QString &method, const QVariant &arguments)
{
    if (method == u"onSecurityRisk")
        onSecurityRisk(arguments);
}

void SecurityGuard::onSecurityRisk(const QVariant &arguments)
{
    const QString rawType = rawTypeOf(arguments);
    const QString key = rawType.trimmed().toLower();

    if (key == u"screen_record_stopped") {
        if (m_riskSource == recorderSource && m_riskActive) {
            m_riskActive = false;
            emit riskActiveChanged();
        }
        return;
    }

    // The cover goes up at once rather than after the report: a slow or stalled network
    // must not leave a recording uncovered, and a stop notice arriving while a report is
    // still under way must not be overtaken by a late cover.
    report(rawType);
    if (coversWindow(key))
        raiseRisk();
    showNotice(noticeFor(key));
}

void SecurityGuard::report(const QString &rawType)
{
    if (m_backend.accountPhone().isEmpty())
        return;
    Json data = {{"phone", toStdString(m_account.phone())}, {"type", toStdString(rawType)}};
    if (const QString deviceId = m_account.deviceId(); !deviceId.isEmpty())
        data["deviceId"] = toStdString(deviceId);
    data["platform"] = toStdString(ClientIdentity::platform);
    // Fire and forget: the answer changes nothing on screen; a report that did not arrive
    // is only written to the log.
    QCoro::connect(m_backend.call(QStringLiteral("reportSecurityEvent"), std::move(data)), this,
                   [rawType](const BackendResult &answer) {
                       if (isTrue(answer, "success"))
                           return;
                       // Quoted: the type comes from the native side as given.
                       qCWarning(lcSecurityReport)
                           << "security report" << rawType << "not delivered:"
                           << textOf(answer, "code", QStringLiteral("no code")) << "request"
                           << textOf(answer, "requestId");
                   });
}

void SecurityGuard::raiseRisk()
{
    m_riskSource = recorderSource;
    if (m_riskActive)
        return;
    m_riskActive = true;
    emit riskActiveChanged();
    // Listeners may add or remove listeners; call a copy, and keep going past a failing one.
    const auto listeners = m_listeners;
    for (const auto &[handle, listener] : listeners) {
        try {
            listener();
        } catch (const std::exception &error) {
            qCWarning(lcSecurityReport) << "risk listener failed:" << error.what();
        } catch (...) {
            qCWarning(lcSecurityReport) << "risk listener failed";
        }
    }
}

void SecurityGuard::showNotice(const QString &text)
{
    setNotice(text);
    QCoro::connect(clearNoticeLater(++m_noticeNumber), this, [] {});
}

QCoro::Task<> SecurityGuard::clearNoticeLater(int noticeNumber)
{
    QPointer<SecurityGuard> self(this);
    co_await m_clock.sleep(m_noticeTime, this);
    // A newer notice restarted the time and clears itself.
    if (self && noticeNumber == m_noticeNumber)
        setNotice({});
}

void SecurityGuard::setNotice(const QString &text)
{
    if (text == m_notice)
        return;
    m_notice = text;
    emit noticeChanged();
}
