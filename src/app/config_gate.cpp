/*
 * Asks the backend for the client's configuration and blocks the client when the answer says it is
 * disabled or too old. start and retry both run checkAppConfig, which stores the result that title
 * and body read and then emits stateChanged. An answer that failed or has no config object leaves
 * m_blocked as it is.
 */
#include "app/config_gate.h"

#include "app/app_config.h"
#include "backend/backend_client.h"
#include "core/app_version.h"
#include "core/clipboard.h"
#include "core/message_bar.h"
#include "host/device_channel.h"

#include <QPointer>

ConfigGate::ConfigGate(BackendClient &backend, DeviceChannel &device, Clipboard &clipboard,
                       MessageBar &messages, QString siteFilingNumber, QObject *parent)
    : QObject(parent), m_backend(backend), m_device(device), m_clipboard(clipboard),
      m_messages(messages), m_siteFilingNumber(std::move(siteFilingNumber))
{
}

Json ConfigGate::configRequest()
{
    return {{"platform", "windows"}, {"forceSoftwareDecode", false}};
}

QString ConfigGate::title() const
{
    return m_updateRequired ? QStringLiteral("请更新到最新版本") : QStringLiteral("服务维护中");
}

QString ConfigGate::body() const
{
    // A notice sent by the backend replaces both built-in texts.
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
    // The old block is lifted before the new check, so a failed answer to a retry lets the client
    // go on.
    m_checking = true;
    m_blocked = false;
    emit stateChanged();
    start();
}

QCoro::Task<> ConfigGate::checkAppConfig()
{
    // The gate can be destroyed while the answer is awaited; without this guard the lines below
    // would write to a dead object.
    QPointer<ConfigGate> self(this);
    const BackendResult answer =
        co_await m_backend.call(QStringLiteral("getAppConfig"), configRequest());
    if (!self)
        co_return;

    const auto config = answer.find("config");
    if (isTrue(answer, "success") && config != answer.end() && config->is_object()) {
        const bool disabled = isTrue(*config, "disabled");
        // The running version is the left side of the comparison: a minVersion equal to it gives 0
        // and passes, a higher one gives -1 and blocks.
        const bool updateRequired =
            compareToCurrentVersion(textOf(*config, "minVersion", QStringLiteral("1.0.0"))) < 0;
        if (disabled || updateRequired) {
            m_blocked = true;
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
    QCoro::connect(openDownloadLink(), this, [] {});
}

QCoro::Task<> ConfigGate::openDownloadLink()
{
    QPointer<ConfigGate> self(this);
    // Kept locally so that the link copied below is the one that was tried, even if a new check
    // replaces the member meanwhile.
    const QString link = m_downloadLink;
    const bool opened = co_await m_device.openUrl(link);
    if (!self || opened)
        co_return;
    m_clipboard.setText(link);
    m_messages.show(QStringLiteral("已复制下载链接，请在浏览器打开下载"));
}
