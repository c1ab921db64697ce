/*
 * Answers whether an account may study a course or lesson at a given time, asking the database
 * afresh on each call. Both queries splice in the condition from holdsAt, and lesson returns a
 * LessonAccess whose refusal turns a missing lesson or entitlement into an error answer.
 */
#include "server/catalogue/entitlements.h"

#include "server/routing/action_answers.h"
#include "server/storage/database.h"

namespace server {

std::optional<Json> LessonAccess::refusal() const
{
    // Checked first because a default LessonAccess also has entitled false: swapped, an unknown id
    // would be reported as not entitled.
    if (!lesson)
        return failureAnswer("LESSON_NOT_FOUND", QStringLiteral("课节不存在或已下线"));
    if (!entitled)
        return failureAnswer("LESSON_NOT_ENTITLED", QStringLiteral("当前账号未开通该课程"));
    return std::nullopt;
}

QString Entitlements::holdsAt()
{
    // The end is exclusive: for 1000 to 2000, time 1000 holds and 2000 does not.
    return QStringLiteral("e.valid_from_ms <= ? AND (e.valid_until_ms = 0 OR e.valid_until_ms > ?)");
}

LessonAccess Entitlements::lesson(qint64 accountId, const QString &lessonId, qint64 atMs)
{
    // EXISTS makes the entitlement a column, so a lesson without one still yields a row. Values
    // bind in textual order, lessonId last.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT l.id, l.lesson_id, ch.course_ref, l.duration_ms, l.playback_mode,"
                       " l.min_app_version, l.subtitle_file, EXISTS (SELECT 1 FROM entitlements e"
                       "   WHERE e.course_ref = ch.course_ref AND e.account_ref = ? AND %1)"
                       " FROM lessons l JOIN chapters ch ON ch.id = l.chapter_ref"
                       " WHERE l.lesson_id = ? AND l.published = 1")
            .arg(holdsAt()),
        {accountId, atMs, atMs, lessonId});
    if (!query.next())
        return {};
    return {PublishedLesson{query.value(0).toLongLong(), query.value(1).toString(),
                            query.value(2).toLongLong(), query.value(3).toLongLong(),
                            query.value(4).toString(), query.value(5).toString(),
                            query.value(6).toString()},
            query.value(7).toBool()};
}

bool Entitlements::holdsCourse(qint64 accountId, qint64 courseRef, qint64 atMs)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT 1 FROM entitlements e WHERE e.account_ref = ? AND e.course_ref = ?"
                       " AND %1")
            .arg(holdsAt()),
        {accountId, courseRef, atMs, atMs});
    return query.next();
}

} // namespace server
