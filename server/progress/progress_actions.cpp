#include "server/progress/progress_actions.h"

#include "server/catalogue/entitlements.h"
#include "server/playback/play_session_store.h"
#include "server/progress/progress_ledger.h"
#include "server/progress/progress_report.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/storage/database.h"

#include <algorithm>

namespace server {

namespace {

constexpr qint64 dayMs = 24 * 60 * 60 * 1000;
// Reports wait offline in the client's queue; older ones no longer describe the student.
constexpr qint64 maxReportAgeMs = 180 * dayMs;
// Client clocks drift and time zones get mixed up, but not by more than a day.
constexpr qint64 maxClockAheadMs = dayMs;
// The client's queue merges reports up to this much watched time.
constexpr qint64 maxWatchDeltaMs = 1'200'000;
// A position reported just past the end (the engine's last frame) still counts.
constexpr qint64 positionToleranceMs = 5000;
// A player may report a somewhat different length than the catalogue holds, not a
// different lesson: half the lesson again plus a minute.
qint64 longestPlausibleDuration(qint64 lessonDurationMs)
{
    return lessonDurationMs + lessonDurationMs / 2 + 60'000;
}

// The watched time one play can account for: the wall time since it was authorised at the
// fastest rate the player offers, plus slack for the time a retried authorisation carries
// over from the play before it. Watched time is wall time while playing, so an honest
// client stays below the wall time alone.
constexpr double fastestPlaybackRate = 3.0;
constexpr qint64 playSlackMs = 120'000;
bool exceedsPlayTime(const PlaySession &play, qint64 watchDeltaMs, qint64 nowMs)
{
    const qint64 elapsedMs = std::max<qint64>(0, nowMs - play.issuedAtMs);
    return play.watchedMs + watchDeltaMs > qint64(double(elapsedMs) * fastestPlaybackRate) + playSlackMs;
}

bool impossibleProgress(const ProgressReport &report)
{
    return report.positionMs < 0 || report.durationMs <= 0
        || report.positionMs > report.durationMs + positionToleranceMs || report.watchDeltaMs < 0
        || report.watchDeltaMs > maxWatchDeltaMs;
}

// The answer to a well-formed report of the account: the one it got before, a refusal, or
// the answer of its record.
ActionReply judgeAndRecord(const ActionRequest &request, const ProgressReport &report)
{
    const AccountRow &account = *request.account;
    ProgressLedger ledger(request.database, account.id);
    if (std::optional<Json> earlier = ledger.earlierAnswer(report.eventId))
        return *earlier;

    const qint64 nowMs = request.nowMs;
    if (report.occurredAtMs > nowMs + maxClockAheadMs || report.occurredAtMs < nowMs - maxReportAgeMs)
        return failureAnswer("INVALID_EVENT_TIME", QStringLiteral("学习记录时间无效"));
    if (impossibleProgress(report))
        return failureAnswer("INVALID_PROGRESS", QStringLiteral("学习进度无效"));
    // Watched while entitled: a report that arrives after the course ended still counts.
    const LessonAccess access =
        Entitlements(request.database).lesson(account.id, report.lessonId, report.occurredAtMs);
    if (!access.lesson || !access.entitled)
        return failureAnswer("LESSON_NOT_FOUND", QStringLiteral("课节不存在或已下线"));
    const PublishedLesson &lesson = *access.lesson;
    if (report.durationMs > longestPlausibleDuration(lesson.durationMs))
        return failureAnswer("INVALID_PROGRESS", QStringLiteral("学习进度无效"));
    // Every report belongs to a play that authPlayback authorised for this lesson, and
    // counts only as much watched time as that play can have lasted. Both refusals are
    // final for the client's queue, which keeps the record and sends the next one.
    const std::optional<PlaySession> play = report.playSessionId.isEmpty()
        ? std::nullopt
        : PlaySessionStore(request.database).find(report.playSessionId, account.id);
    if (!play || play->lessonRef != lesson.ref)
        return failureAnswer("INVALID_PLAY_SESSION", QStringLiteral("播放会话无效"));
    if (exceedsPlayTime(*play, report.watchDeltaMs, nowMs))
        return failureAnswer("INVALID_PROGRESS", QStringLiteral("学习时长超出本次播放的时长"));
    return ledger.record(report, lesson, nowMs);
}

ActionReply recordProgress(const ActionRequest &request)
{
    const std::optional<ProgressReport> report = ProgressReport::read(request.envelope);
    if (!report)
        return failureAnswer("INVALID_EVENT", QStringLiteral("学习记录格式无效"));
    // A report of another account is kept by the client for when that account signs in.
    if (!report->phone.isEmpty() && report->phone != request.account->phone)
        return failureAnswer("PHONE_MISMATCH", QStringLiteral("学习记录不属于当前账号"));
    // One transaction from the look for an earlier answer to the record: the same report
    // sent to two instances at once, or two reports of one play, are judged one after the
    // other, so that a report counts once and a play never beyond its time.
    ActionReply reply;
    request.database.inTransaction([&] { reply = judgeAndRecord(request, *report); });
    return reply;
}

} // namespace

void addProgressActions(ActionRouter &router)
{
    router.add(QStringLiteral("recordPlaybackProgressV2"), SessionRule::Required, recordProgress);
}

} // namespace server
