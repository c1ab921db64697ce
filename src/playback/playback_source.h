#pragma once

#include "core/json.h"

#include <QString>

// Fixed texts of the play authorisation.
namespace PlaybackAuthText {
// The authorisation call failed in transport or unexpectedly.
inline const QString serviceUnavailable = QStringLiteral("播放授权服务暂时不可用");
// A refusal without its own message or code.
inline const QString refusedFallbackMessage = QStringLiteral("播放授权未通过");
inline const QString refusedFallbackCode = QStringLiteral("AUTHORIZATION_FAILED");
// The code with which the backend demands a client update; its answer carries downloadUrl.
inline const QString updateRequiredCode = QStringLiteral("APP_UPDATE_REQUIRED");
inline const QString drmUnavailable =
    QStringLiteral("当前设备或课节加密授权不支持播放，请联系班主任（PLAYBACK_DRM_UNAVAILABLE）");
inline const QString notPublished = QStringLiteral("播放资源未发布，请联系班主任。");
// Shown when the update address could not be opened and went to the clipboard instead.
inline const QString downloadLinkCopied = QStringLiteral("已复制下载链接，请在浏览器打开");
// Fixed request fields.
inline const QString deviceName = QStringLiteral("Veltrano Student App");
inline const QString platform = QStringLiteral("windows");
} // namespace PlaybackAuthText

// The addresses and identifiers of one successful authPlayback answer.
struct PlaybackSource
{
    QString mp4Url;
    QString hlsUrl;
    QString drmUrl;
    QString subtitleUrl;
    QString playUrl;   // mp4Url when non-empty, else hlsUrl: what the engine opens
    QString streamUrl; // drmUrl when non-empty, else hlsUrl
    QString backupUrl; // the HLS address held in reserve, or ""
    bool drmOnly = false;      // the answer's flag: boolean true or the text "true" in any case
    bool drmProtected = false; // only the boolean true counts
    QString playSessionId;
    QString requestId;

    // Reads an answer tolerantly: absent or null texts are "", others their trimmed text
    // form (numbers as decimal text); `source` counts only when it is an object.
    static PlaybackSource fromAnswer(const Json &answer);

    // The source can only be played encrypted: flagged so, or an encrypted address without
    // an MP4 one (an HLS address present does not help then).
    bool isDrmOnly() const;
    // The engine has something to open.
    bool hasPlayableAddress() const;

    bool operator==(const PlaybackSource &) const = default;
};

// The alternative HLS address: `hls` when the lesson is not protected and `hls` is a distinct
// http(s) address with a host; else "".
QString selectBackupUrl(const QString &drmUrl, const QString &hlsUrl, const QString &playUrl,
                        bool drmProtected);

// The authPlayback request data, keys in protocol order; the two name keys are present only
// for a non-empty display name.
Json buildAuthRequest(const QString &phone, const QString &lessonId, const QString &deviceId,
                      const QString &displayName);

// The error text for a refused answer: msg + "\n诊断：" + code + " · " + requestId, with the
// fixed fallbacks for a blank msg or code.
QString authRefusalText(const Json &answer);

// The update address a refusal offers: the trimmed downloadUrl when the code is
// APP_UPDATE_REQUIRED, else "".
QString authRefusalDownloadUrl(const Json &answer);

// What the player's short source label is drawn from.
struct SourceStatusInputs
{
    bool authorizing = false;
    bool hasError = false;
    bool onBackupSource = false;
    bool sourceIsHls = false;
    QString playSessionId;
    QString lessonStreamUrl;
    QString lessonPlayUrl;
};

// The label beside the player's title ("授权中", "源异常", "安全备源", "HLS", "已鉴权",
// "安全播放" or "切片源").
QString sourceStatusLabel(const SourceStatusInputs &inputs);

// True when the address's path ends in ".m3u8", in any letter case.
bool isHlsAddress(const QString &url);
