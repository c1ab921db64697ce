/*
 * Authorises single plays of a lesson and, through a separate registration, sets media faults for
 * tests. authorise takes a request through session, lesson, entitlement and client version in that
 * order, and the first check that fails decides the answer. A request that passes them all gets
 * its links from sourceOf and, unless the lesson's mode is none, a stored play session.
 */
#include "server/actions/playback_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/actions/app_config_store.h"
#include "server/actions/lesson_playback.h"
#include "server/actions/play_session_store.h"
#include "server/media/media_faults.h"
#include "server/media/media_link_signer.h"
#include "server/session_guard.h"

#include <QVersionNumber>

namespace {

// Where an outdated client is sent: the configured download, else the general one.
QString downloadUrl(Database &database)
{
    // A windows entry in downloadUrls wins if it has text; an absent or empty one falls through to
    // the general downloadUrl key.
    const Json config = AppConfigStore(database).published();
    const auto perPlatform = config.find("downloadUrls");
    if (perPlatform != config.end() && !textOf(*perPlatform, "windows").isEmpty())
        return textOf(*perPlatform, "windows");
    return textOf(config, "downloadUrl",
                  QStringLiteral("https://example.com/veltrano-student-setup.exe"));
}

bool isOlderThan(const QString &appVersion, const QString &minVersion)
{
    // Versions compare number by number, so 1.10.0 is newer than 1.9.0, which a text comparison
    // would get wrong. With an empty minVersion no client is too old, while an empty appVersion
    // parses to a null version and counts as older than 1.0.
    return !minVersion.isEmpty()
        && QVersionNumber::fromString(appVersion) < QVersionNumber::fromString(minVersion);
}

// The addresses of a lesson's media by its playback mode; "none" publishes nothing.
Json sourceOf(const LessonPlayback &lesson, const MediaLinkSigner &signer)
{
    // The folder is the lessonId read from the database row, not the text the client sent.
    const auto link = [&](const char *file) {
        return toStdString(signer.signedUrl(lesson.lessonId, QString::fromLatin1(file)));
    };
    // An address that does not apply is an empty string, so the answer has the same four keys in
    // every mode. For example, mp4_hls fills mp4Url and hlsUrl and leaves drmUrl empty.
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

Json authorise(const Json &envelope, Database &database, const SessionPolicy &policy,
               const MediaLinkSigner &signer)
{
    const SessionCheck check = checkSession(envelope, database, policy);
    if (!check.account)
        return check.failure;
    // One clock reading serves both the entitlement check and the issue time of the play, so the
    // two agree.
    const qint64 nowMs = policy.clock.nowMs();
    const std::optional<LessonPlayback> lesson = LessonPlayback::find(
        database, textOf(envelope, "lessonId").trimmed(), check.account->id, nowMs);
    if (!lesson)
        return failureAnswer("LESSON_NOT_FOUND", QStringLiteral("课节不存在或已下线"));
    // Refused before the version check, so that nobody is told to update for a lesson the account
    // cannot watch.
    if (!lesson->entitled)
        return failureAnswer("LESSON_NOT_ENTITLED", QStringLiteral("当前账号未开通该课程"));
    if (isOlderThan(textOf(envelope, "appVersion").trimmed(), lesson->minAppVersion)) {
        Json answer = failureAnswer("APP_UPDATE_REQUIRED",
                                    QStringLiteral("当前版本过低，请更新客户端后观看本课节"));
        answer["downloadUrl"] = toStdString(downloadUrl(database));
        return answer;
    }

    const bool encrypted = lesson->mode == QStringLiteral("drm");
    // Mode none still succeeds, but with an empty id and no stored play, as there is nothing to
    // watch.
    const QString playSessionId = lesson->mode == QStringLiteral("none")
        ? QString()
        : PlaySessionStore(database).issue(check.account->id, lesson->lessonRef, nowMs);
    return successAnswer({{"source", sourceOf(*lesson, signer)},
                          {"playSessionId", toStdString(playSessionId)},
                          {"drmOnly", encrypted},
                          {"drmProtected", encrypted}});
}

} // namespace

void addPlaybackActions(ActionRouter &router, const SessionPolicy &policy,
                        const MediaLinkSigner &signer)
{
    router.add(QStringLiteral("authPlayback"),
               [&policy, &signer](const Json &envelope, Database &database) {
                   return authorise(envelope, database, policy, signer);
               });
}

void addMediaTestActions(ActionRouter &router, MediaFaults &faults)
{
    // faults is held by reference and changed by later requests, so it must outlive the router's
    // table.
    router.add(QStringLiteral("setMediaFault"), [&faults](const Json &envelope, Database &) {
        const QString lessonId = textOf(envelope, "lessonId").trimmed();
        const std::optional<MediaFault> fault = MediaFaults::faultFromText(textOf(envelope, "fault"));
        const std::optional<QList<MediaFormat>> formats =
            MediaFaults::formatsFromText(textOf(envelope, "format"));
        // These test whether the texts could be parsed, not which fault was named. All inputs are
        // checked before set, so a refused request changes no fault.
        if (lessonId.isEmpty() || !fault || !formats)
            return failureAnswer("INVALID_ARGUMENT", QStringLiteral("故障设置无效"));
        faults.set(lessonId, *formats, *fault);
        return successAnswer();
    });
}
