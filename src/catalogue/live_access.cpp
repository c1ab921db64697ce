/*
 * Obtains the stream address for one live session by a single authLivePlayback call.
 * LiveAccess::authorize checks that a phone and a session id exist, awaits the installation's
 * device id, sends the request and turns the answer into an Outcome. The early exits carry a
 * status text and no address; the last one carries an address and no text.
 */
#include "catalogue/live_access.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/client_identity.h"
#include "backend/install_device_id.h"
#include "core/tolerant_readers.h"

namespace {

const QString infoMissingText = QStringLiteral("直播信息待同步");
const QString noAddressText = QStringLiteral("直播播放域名待配置");

// liveUrl, else hlsUrl, else playUrl: the first one present and not null.
QString streamAddress(const Json &answer)
{
    const Json &source = fieldOf(answer, "source");
    for (const char *key : {"liveUrl", "hlsUrl", "playUrl"}) {
        const Json &address = fieldOf(source, key);
        if (!address.is_null())
            return cleanText(address);
    }
    return {};
}

QString refusalText(const Json &answer)
{
    const QString code = cleanText(fieldOf(answer, "code"));
    // These two codes override the backend's msg; other refusals show it, or the fallback when it
    // is missing.
    if (code == QLatin1String("LIVE_NOT_FOUND") || code == QLatin1String("LIVE_OFFLINE"))
        return QStringLiteral("直播即将开放，请留意班级开课通知");
    return cleanText(fieldOf(answer, "msg"), QStringLiteral("直播暂时无法进入，请稍后再试"));
}

Json authorizationRequest(const QString &phone, const QString &liveId, const QString &deviceId,
                          const QString &displayName)
{
    Json data = Json::object();
    data["phone"] = toStdString(phone);
    data["liveId"] = toStdString(liveId);
    data["deviceId"] = toStdString(deviceId);
    data["deviceName"] = toStdString(ClientIdentity::liveDeviceName);
    data["platform"] = toStdString(ClientIdentity::platform);
    // Without a display name both keys are left out, not sent empty.
    if (!displayName.isEmpty()) {
        data["name"] = toStdString(displayName);
        data["displayName"] = toStdString(displayName);
    }
    return data;
}

} // namespace

// The session is taken by value, so the coroutine holds its own copy across the awaits.
QCoro::Task<LiveAccess::Outcome> LiveAccess::authorize(LiveSessionRecord session) const
{
    // The copy holds references, so the client, account and device channel must outlive the call
    // even though this object need not.
    const Dependencies deps = m_deps; // the room may close while the answer is awaited
    const QString phone = deps.account.phone();
    if (phone.isEmpty() || session.id.isEmpty())
        co_return Outcome{{}, infoMissingText};

    const QString deviceId = co_await installDeviceId(deps.device);
    Json request = authorizationRequest(phone, session.id, deviceId, deps.account.displayName());
    const BackendResult answer =
        co_await deps.backend.call(QString::fromLatin1("authLivePlayback"), std::move(request));
    if (!isTrue(answer, "success"))
        co_return Outcome{{}, refusalText(answer)};
    const QString url = streamAddress(answer);
    if (url.isEmpty())
        co_return Outcome{{}, noAddressText};
    co_return Outcome{url, {}};
}
