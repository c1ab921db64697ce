/*
 * Folds the playback reports of one account into its stored progress and remembers the answer
 * given to each. record judges completion, then in one transaction merges the report into the
 * lesson row, adds its watched time to the play session, reads the merged row back and keeps the
 * answer built from it. record does not look for an earlier answer itself, so a caller asks
 * earlierAnswer first to have a repeated event answered the same.
 */
#include "server/progress/progress_ledger.h"

#include "server/catalogue/entitlements.h"
#include "server/routing/action_answers.h"
#include "server/progress/progress_report.h"
#include "server/storage/database.h"

#include <algorithm>

namespace server {

std::optional<Json> ProgressLedger::earlierAnswer(const QString &eventId)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT answer FROM progress_events WHERE account_ref = ? AND event_id = ?"),
        {m_accountRef, eventId});
    // No row means this account has not had the event recorded; the same eventId under another
    // account does not match.
    if (!query.next())
        return std::nullopt;
    return parseJson(query.value(0).toByteArray());
}

Json ProgressLedger::record(const ProgressReport &report, const PublishedLesson &lesson, qint64 nowMs)
{
    // Judged against the longer of the two durations, so a report cannot finish a lesson
    // by claiming it is short.
    const qint64 judgedDurationMs = std::max(report.durationMs, lesson.durationMs);
    // With a published 100000 ms and a reported 50000 ms the judged duration is 100000, so
    // position 96000 completes the lesson and 95999 does not.
    const bool reachedEnd = double(report.positionMs) >= completionShare * double(judgedDurationMs);

    // All or nothing: a report is never counted without its answer being kept, or the
    // other way round.
    Json answer;
    // Say the row holds 30000 ms watched at time 2000 and a report of 5000 ms made at time 1000
    // arrives: watched becomes 35000, while position, duration and time stay. At equal times the
    // report's position wins. completed can rise from 0 to 1 here but not fall back.
    m_database.inTransaction([&] {
        // An older report adds its watched time but leaves the newer position in place.
        m_database.run(
            QStringLiteral("INSERT INTO lesson_progress (account_ref, lesson_ref, position_ms,"
                           " duration_ms, watched_ms, completed, updated_at_ms)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"
                           " ON CONFLICT (account_ref, lesson_ref) DO UPDATE SET"
                           " position_ms = CASE WHEN excluded.updated_at_ms >= lesson_progress.updated_at_ms"
                           "   THEN excluded.position_ms ELSE lesson_progress.position_ms END,"
                           " duration_ms = CASE WHEN excluded.updated_at_ms >= lesson_progress.updated_at_ms"
                           "   THEN excluded.duration_ms ELSE lesson_progress.duration_ms END,"
                           " watched_ms = lesson_progress.watched_ms + excluded.watched_ms,"
                           " completed = CASE WHEN excluded.completed > lesson_progress.completed"
                           "   THEN excluded.completed ELSE lesson_progress.completed END,"
                           " updated_at_ms = CASE WHEN excluded.updated_at_ms > lesson_progress.updated_at_ms"
                           "   THEN excluded.updated_at_ms ELSE lesson_progress.updated_at_ms END"),
            {m_accountRef, lesson.ref, report.positionMs, report.durationMs, report.watchDeltaMs,
             reachedEnd ? 1 : 0, report.occurredAtMs});
        // The account is part of the match, so a report cannot add time to another account's play
        // session; when no row matches, nothing changes.
        m_database.run(QStringLiteral("UPDATE play_sessions SET watched_ms = watched_ms + ?"
                                      " WHERE play_session_id = ? AND account_ref = ?"),
                       {report.watchDeltaMs, report.playSessionId, m_accountRef});
        // Read back after the merge, because the answer carries the lesson's totals and not this
        // report's own values.
        QSqlQuery stored = m_database.run(
            QStringLiteral("SELECT completed, watched_ms FROM lesson_progress"
                           " WHERE account_ref = ? AND lesson_ref = ?"),
            {m_accountRef, lesson.ref});
        // The statement above has just inserted or updated this row in the same transaction, so it
        // is there to be read.
        stored.next();
        answer = successAnswer({{"eventId", toStdString(report.eventId)},
                                {"lessonId", toStdString(report.lessonId)},
                                {"completed", stored.value(0).toBool()},
                                {"totalWatchMs", stored.value(1).toLongLong()}});
        m_database.run(QStringLiteral("INSERT INTO progress_events"
                                      " (account_ref, event_id, lesson_ref, answer, received_at_ms)"
                                      " VALUES (?, ?, ?, ?, ?)"),
                       {m_accountRef, report.eventId, lesson.ref, QString::fromUtf8(dumpJson(answer)), nowMs});
    });
    return answer;
}

} // namespace server
