/*
 * Awaits the device channel's answer for a link and falls back to the clipboard and a message when
 * it was not opened.
 */
#include "host/link_opener.h"

#include "core/clipboard.h"
#include "core/message_bar.h"
#include "host/device_channel.h"

QCoro::Task<> openDownloadLink(LinkOutlets outlets, QString link, QPointer<const QObject> requester)
{
    const bool opened = co_await outlets.device.openUrl(link);
    if (opened || !requester)
        co_return;
    outlets.clipboard.setText(link);
    outlets.messages.show(downloadLinkCopiedText);
}
