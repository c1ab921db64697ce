#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class Clipboard;
class DeviceChannel;
class MessageBar;

// Where a download link can go: the host's browser, else the clipboard with a word.
struct LinkOutlets
{
    DeviceChannel &device;
    Clipboard &clipboard;
    MessageBar &messages;
};

// The one way a download link leaves the client: the host opens it, and when it cannot, the
// link is copied and the message bar says so. Once `requester` is gone (its screen closed
// while the host answered) nothing is copied or said.
QCoro::Task<> openDownloadLink(LinkOutlets outlets, QString link, QPointer<const QObject> requester);

// What the message bar says when the link was copied instead of opened.
inline const QString downloadLinkCopiedText = QStringLiteral("已复制下载链接，请在浏览器打开");
