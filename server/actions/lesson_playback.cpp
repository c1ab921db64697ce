/*
 * Reads one published lesson and the account's right to it in a single query. The caller can thus
 * tell a hidden lesson (nullopt) from one that exists but is not entitled.
 */
#include "server/actions/lesson_playback.h"

#include "server/database.h"

// The values bind in the order of the question marks, so lessonId comes last. An entitlement from
// 100 to 200 counts at 100 but no longer at 200.
std::optional<LessonPlayback> LessonPlayback::find(Database &database, const QString &lessonId,
                                                   qint64 accountId, qint64 nowMs)
{
    // An entitlement counts while it holds now; 0 as its end means no end.
    QSqlQuery query = database.run(
        QStringLiteral("SELECT l.id, l.lesson_id, l.playback_mode, l.min_app_version,"
                       " l.subtitle_file, EXISTS (SELECT 1 FROM entitlements e"
                       "   WHERE e.course_ref = ch.course_ref AND e.account_ref = ?"
                       "   AND e.valid_from_ms <= ? AND (e.valid_until_ms = 0 OR e.valid_until_ms > ?))"
                       " FROM lessons l JOIN chapters ch ON ch.id = l.chapter_ref"
                       " WHERE l.lesson_id = ? AND l.published = 1"),
        {accountId, nowMs, nowMs, lessonId});
    if (!query.next())
        return std::nullopt;
    // Fields are filled by position: the SELECT order must stay the member order of
    // LessonPlayback.
    return LessonPlayback{query.value(0).toLongLong(), query.value(1).toString(),
                          query.value(2).toString(),   query.value(3).toString(),
                          query.value(4).toString(),   query.value(5).toBool()};
}
