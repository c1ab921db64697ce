#include "playback/playback_source.h"

#include "core/address_check.h"
#include "core/tolerant_readers.h"

#include <QUrl>

namespace {

QString trimmedText(const Json &object, const char *key)
{
    return cleanText(fieldOf(object, key));
}

bool isFlagSet(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return cleanText(value).toLower() == QLatin1StringView("true");
}

} // namespace

PlaybackSource PlaybackSource::fromAnswer(const Json &answer)
{
    const Json &source = objectOf(answer, "source");
    PlaybackSource result;
    result.mp4Url = trimmedText(source, "mp4Url");
    result.hlsUrl = trimmedText(source, "hlsUrl");
    result.drmUrl = trimmedText(source, "drmUrl");
    result.subtitleUrl = trimmedText(source, "subtitleUrl");
    result.playUrl = result.mp4Url.isEmpty() ? result.hlsUrl : result.mp4Url;
    result.streamUrl = result.drmUrl.isEmpty() ? result.hlsUrl : result.drmUrl;
    result.drmOnly = isFlagSet(fieldOf(answer, "drmOnly"));
    result.drmProtected = isTrue(answer, "drmProtected");
    result.backupUrl = selectBackupUrl(result.drmUrl, result.hlsUrl, result.playUrl, result.drmProtected);
    const Json &playSession = fieldOf(answer, "playSessionId");
    result.playSessionId = cleanText(playSession.is_null() ? fieldOf(answer, "sessionId") : playSession);
    result.requestId = trimmedText(answer, "requestId");
    return result;
}

bool PlaybackSource::isDrmOnly() const
{
    return drmOnly || (mp4Url.isEmpty() && !drmUrl.isEmpty());
}

bool PlaybackSource::hasPlayableAddress() const
{
    return !playUrl.isEmpty() || !streamUrl.isEmpty();
}

QString selectBackupUrl(const QString &drmUrl, const QString &hlsUrl, const QString &playUrl,
                        bool drmProtected)
{
    const bool usable = !drmProtected && !hlsUrl.isEmpty() && hlsUrl != playUrl && hlsUrl != drmUrl
        && isAllowedAddress(QUrl(hlsUrl, QUrl::StrictMode), AllowedSchemes::HttpOrHttps);
    return usable ? hlsUrl : QString();
}

Json buildAuthRequest(const QString &phone, const QString &lessonId, const QString &deviceId,
                      const QString &displayName)
{
    Json request = Json::object();
    request["phone"] = toStdString(phone);
    request["lessonId"] = toStdString(lessonId);
    request["deviceId"] = toStdString(deviceId);
    request["deviceName"] = toStdString(PlaybackAuthText::deviceName);
    request["platform"] = toStdString(PlaybackAuthText::platform);
    if (!displayName.isEmpty()) {
        request["name"] = toStdString(displayName);
        request["displayName"] = toStdString(displayName);
    }
    return request;
}

QString authRefusalText(const Json &answer)
{
    const QString message = cleanText(fieldOf(answer, "msg"), PlaybackAuthText::refusedFallbackMessage);
    const QString code = cleanText(fieldOf(answer, "code"), PlaybackAuthText::refusedFallbackCode);
    return message + QStringLiteral("\n诊断：") + code + QStringLiteral(" · ")
        + trimmedText(answer, "requestId");
}

QString authRefusalDownloadUrl(const Json &answer)
{
    if (trimmedText(answer, "code") != PlaybackAuthText::updateRequiredCode)
        return {};
    return trimmedText(answer, "downloadUrl");
}

QString sourceStatusLabel(const SourceStatusInputs &inputs)
{
    if (inputs.authorizing)
        return QStringLiteral("授权中");
    if (inputs.hasError)
        return QStringLiteral("源异常");
    if (inputs.onBackupSource)
        return QStringLiteral("安全备源");
    if (inputs.sourceIsHls)
        return QStringLiteral("HLS");
    if (!inputs.playSessionId.isEmpty())
        return QStringLiteral("已鉴权");
    if (inputs.lessonStreamUrl.isEmpty() && !inputs.lessonPlayUrl.contains(QLatin1StringView(".m3u8")))
        return QStringLiteral("安全播放");
    return QStringLiteral("切片源");
}

bool isHlsAddress(const QString &url)
{
    return QUrl(url).path().toLower().endsWith(QLatin1StringView(".m3u8"));
}
