/*
 * Answers a request to play a lesson: authorise looks up the account's access, compares the
 * client's version, stores a play session where the mode calls for one, and returns the media
 * links with the session id. The order matters, since a refused or outdated client must get its
 * answer before a session row is written. The links are signed for the lesson's folder and do not
 * contain the session id.
 */
#include "server/playback/playback_actions.h"

#include "server/catalogue/entitlements.h"
#include "server/config/app_config_store.h"
#include "server/media/media_link_signer.h"
#include "server/playback/play_session_store.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

#include <QVersionNumber>

namespace server {

namespace {

// Where an outdated client is sent: the configured download, else the general one.
QString downloadUrl(Database &database)
{
    const Json config = AppConfigStore(database).published();
    const auto perPlatform = config.find("downloadUrls");
    // The test against end() must come first, because the iterator may be read only when the key
    // was found.
    if (perPlatform != config.end() && !textOf(*perPlatform, "windows").isEmpty())
        return textOf(*perPlatform, "windows");
    return textOf(config, "downloadUrl",
                  QStringLiteral("https://example.com/veltrano-student-setup.exe"));
}

bool isOlderThan(const QString &appVersion, const QString &minVersion)
{
    // Segments compare as numbers, so "1.9" is older than "1.10". An empty minimum switches the
    // check off, while an empty appVersion counts as older than a minimum such as "1.0".
    return !minVersion.isEmpty()
        && QVersionNumber::fromString(appVersion) < QVersionNumber::fromString(minVersion);
}

// The addresses of a lesson's media by its playback mode; "none" publishes nothing.
Json sourceOf(const PublishedLesson &lesson, const MediaLinkSigner &signer)
{
    const auto link = [&](const char *file) {
        return toStdString(signer.signedUrl(lesson.lessonId, QString::fromLatin1(file)));
    };
    // HLS is offered in every mode but "none", so a "drm" lesson gets both hlsUrl and drmUrl, with
    // mp4Url left empty.
    const bool published = lesson.mode != QStringLiteral("none");
    const bool hasMp4 = lesson.mode == QStringLiteral("mp4_hls");
    const bool encrypted = lesson.mode == QStringLiteral("drm");
    return {
        {"mp4Url", hasMp4 ? link("lesson.mp4") : ""},
        {"hlsUrl", published ? link("index.m3u8") : ""},
        // The encrypted stream is for players with a decryption module; this server has
        // none to offer, so the address names a file it does not hold.
        {"drmUrl", encrypted ? link("encrypted.m3u8") : ""},
        {"subtitleUrl",
         published && !lesson.subtitleFile.isEmpty()
             ? toStdString(signer.signedUrl(lesson.lessonId, lesson.subtitleFile))
             : ""},
    };
}

ActionReply authorise(const ActionRequest &request, const MediaLinkSigner &signer)
{
    // Reads request.account without a check, which relies on the action being registered with
    // SessionRule::Required.
    const LessonAccess access = Entitlements(request.database)
                                    .lesson(request.account->id,
                                            textOf(request.envelope, "lessonId").trimmed(),
                                            request.nowMs);
    if (std::optional<Json> refusal = access.refusal())
        return *refusal;
    // This reference points into access, which must therefore live until the answer is built.
    const PublishedLesson &lesson = *access.lesson;
    // Checked after access, so a client is told to update only for a lesson it would otherwise
    // get.
    if (isOlderThan(textOf(request.envelope, "appVersion").trimmed(), lesson.minAppVersion)) {
        Json answer = failureAnswer("APP_UPDATE_REQUIRED",
                                    QStringLiteral("当前版本过低，请更新客户端后观看本课节"));
        answer["downloadUrl"] = toStdString(downloadUrl(request.database));
        return answer;
    }

    const bool encrypted = lesson.mode == QStringLiteral("drm");
    // Mode "none" has no media to play, so no row is stored and the answer succeeds with an empty
    // id.
    const QString playSessionId = lesson.mode == QStringLiteral("none")
        ? QString()
        : PlaySessionStore(request.database).issue(request.account->id, lesson.ref, request.nowMs);
    return successAnswer({{"source", sourceOf(lesson, signer)},
                          {"playSessionId", toStdString(playSessionId)},
                          {"drmOnly", encrypted},
                          {"drmProtected", encrypted}});
}

} // namespace

void addPlaybackActions(ActionRouter &router, const MediaLinkSigner &signer)
{
    // The signer is captured by reference and used at each request, so it must outlive the router.
    router.add(QStringLiteral("authPlayback"), SessionRule::Required,
               [&signer](const ActionRequest &request) { return authorise(request, signer); });
}

} // namespace server
