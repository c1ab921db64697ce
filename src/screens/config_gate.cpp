/*
 * Fetches the app configuration and decides whether the client stays open or shows the blocked
 * screen. start() launches a coroutine that settles the state fields and then emits stateChanged,
 * and retry() goes back to checking and launches it again. The blocked screen's title and body are
 * derived from those fields, with a notice from the backend replacing the built-in body.
 */
#include "screens/config_gate.h"

#include "backend/app_config.h"
#include "backend/backend_client.h"
#include "backend/client_identity.h"
#include "core/app_version.h"
#include "host/link_opener.h"
#include "screens/screens_logging.h"

#include <QPointer>

ConfigGate::ConfigGate(BackendClient &backend, DeviceChannel &device, Clipboard &clipboard,
                       MessageBar &messages, QString siteFilingNumber, QObject *parent)
    : QObject(parent), m_backend(backend), m_device(device), m_clipboard(clipboard),
      m_messages(messages), m_siteFilingNumber(std::move(siteFilingNumber))
{
}

Json ConfigGate::configRequest()
{
    Json request = Json::object();
    request["platform"] = toStdString(ClientIdentity::platform);
    request["forceSoftwareDecode"] = false;
    return request;
}

QString ConfigGate::title() const
{
    return m_updateRequired ? QStringLiteral("请更新到最新版本") : QStringLiteral("服务维护中");
}

QString ConfigGate::body() const
{
    if (!m_notice.isEmpty())
        return m_notice;
    return m_updateRequired ? QStringLiteral("当前版本过旧，请下载安装最新版后继续使用。")
                            : QStringLiteral("我们正在维护，请稍后再试。");
}

QString ConfigGate::footer() const
{
    return QStringLiteral("当前版本 %1 · %2").arg(currentVersion, m_siteFilingNumber);
}

void ConfigGate::start()
{
    QCoro::connect(checkAppConfig(), this, [] {});
}

void ConfigGate::retry()
{
    // Only these two flags are reset; the notice, the link and the update flag keep their values
    // until a blocking answer replaces them.
    m_checking = true;
    m_blocked = false;
    emit stateChanged();
    start();
}

QCoro::Task<> ConfigGate::checkAppConfig()
{
    // The gate can be destroyed while the call is awaited; this pointer then turns null and the
    // coroutine ends before touching a member.
    QPointer<ConfigGate> self(this);
    const BackendResult answer =
        co_await m_backend.call(QStringLiteral("getAppConfig"), configRequest());
    if (!self)
        co_return;

    const auto config = answer.find("config");
    if (!isTrue(answer, "success")) {
        qCInfo(lcConfigGate).noquote() << "app configuration unavailable, the client stays open:"
                                       << textOf(answer, "code", QStringLiteral("no code"));
    }
    // An answer without success, without a config or with a config that is no object skips this
    // block and ends unblocked.
    if (isTrue(answer, "success") && config != answer.end() && config->is_object()) {
        const bool disabled = isTrue(*config, "disabled");
        const bool updateRequired =
            compareToCurrentVersion(textOf(*config, "minVersion", QStringLiteral("1.0.0"))) < 0;
        if (disabled || updateRequired) {
            m_blocked = true;
            // If the client is disabled and also too old, true && !true gives false, so title()
            // and body() choose the maintenance texts.
            m_updateRequired = updateRequired && !disabled; // maintenance wins
            m_notice = textOf(*config, "notice");
            m_downloadLink = downloadLinkOf(*config);
            m_checking = false;
            emit stateChanged();
            co_return;
        }
    }
    m_checking = false;
    emit stateChanged();
}

void ConfigGate::openDownload()
{
    QCoro::connect(openDownloadLink({m_device, m_clipboard, m_messages}, m_downloadLink, this), this,
                   [] {});
}
