/*
 * Asks the backend for the app configuration, compares the versions it names with the running one
 * and shows the result in a dialog. It is all one coroutine, which checks after the backend call
 * and again after the dialog that the object still exists before it touches a member. The download
 * link is opened only if the user picks the primary button.
 */
#include "screens/update_check.h"

#include "backend/app_config.h"
#include "screens/config_gate.h"
#include "backend/backend_client.h"
#include "core/app_version.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/link_opener.h"

#include <QPointer>

UpdateCheck::UpdateCheck(BackendClient &backend, DeviceChannel &device, Clipboard &clipboard,
                         MessageBar &messages, DialogService &dialogs, QObject *parent)
    : QObject(parent), m_backend(backend), m_device(device), m_clipboard(clipboard),
      m_messages(messages), m_dialogs(dialogs)
{
}

void UpdateCheck::start()
{
    QCoro::connect(checkForUpdate(), this, [] {});
}

QCoro::Task<> UpdateCheck::checkForUpdate()
{
    QPointer<UpdateCheck> self(this);
    m_messages.show(QStringLiteral("正在检查版本更新..."));
    const BackendResult answer =
        co_await m_backend.call(QStringLiteral("getAppConfig"), ConfigGate::configRequest());
    if (!self)
        co_return;

    const auto config = answer.find("config");
    // A failed call, a missing config and a config that is not an object all end here, before any
    // dialog.
    if (!isTrue(answer, "success") || config == answer.end() || !config->is_object()) {
        m_messages.show(QStringLiteral("暂时无法获取版本信息，请稍后再试"));
        co_return;
    }

    const QString latest = textOf(*config, "latestVersion", currentVersion);
    const QString minimum = textOf(*config, "minVersion", QStringLiteral("1.0.0"));
    const QString link = downloadLinkOf(*config);
    // Either version being ahead of the running one is enough. A config without latestVersion
    // falls back to the current version, which leaves the minimum to decide.
    const bool offered = compareToCurrentVersion(latest) < 0 || compareToCurrentVersion(minimum) < 0;

    DialogService::Request request;
    const QString close = QStringLiteral("关闭");
    request.buttons = {close};
    if (offered) {
        request.title = QStringLiteral("发现新版本 ") + latest;
        request.body = QStringLiteral("当前版本 %1，建议下载安装最新版后继续学习。").arg(currentVersion);
    } else {
        request.title = QStringLiteral("当前已是最新版本");
        request.body = QStringLiteral("当前版本 %1，后台最新版本也是 %2。").arg(currentVersion, latest);
    }
    if (!link.isEmpty()) {
        request.primaryButton = offered ? QStringLiteral("立即更新") : QStringLiteral("打开下载页");
        request.buttons.append(request.primaryButton);
    }

    const QString choice = co_await m_dialogs.ask(request);
    // Without a link primaryButton stays empty and an empty choice would equal it, hence the
    // separate test.
    if (!self || choice.isEmpty() || choice != request.primaryButton)
        co_return;
    const LinkOutlets outlets{m_device, m_clipboard, m_messages};
    const QPointer<const QObject> requester(this);
    co_await openDownloadLink(outlets, link, requester);
}
