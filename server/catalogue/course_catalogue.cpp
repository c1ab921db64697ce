/*
 * Turns course, lesson, material, group and live session rows into the JSON the client reads.
 * coursesFor starts from the entitlements that hold at m_nowMs and calls addLessons,
 * courseMaterials and courseServiceGroups for each course, so these three rely on its check and
 * make none of their own. liveSessionsFor repeats the same check in its own query. materialsOf and
 * serviceGroupsOf use no database: they flatten the finished result of coursesFor, and so depend
 * on the keys it writes.
 */
#include "server/catalogue/course_catalogue.h"

#include "server/accounts/account_store.h"
#include "server/catalogue/entitlements.h"
#include "server/media/lesson_covers.h"
#include "server/storage/database.h"

#include <set>

namespace server {

namespace {

std::string text(const QSqlQuery &query, int column)
{
    // A NULL column comes out as an empty string.
    return toStdString(query.value(column).toString());
}

QVariant classRefOf(const AccountRow &account)
{
    // No class is bound as NULL, and a comparison with NULL is never true in SQL, so such an
    // account matches no class row.
    return account.classRef > 0 ? QVariant(account.classRef) : QVariant();
}

// Minutes and seconds, as the lesson list shows a length.
std::string durationText(qint64 ms)
{
    // Part seconds are dropped and minutes are not split into hours: 3'725'900 ms is 3725 s, shown
    // as 62:05.
    const qint64 seconds = ms / 1000;
    return toStdString(QStringLiteral("%1:%2")
                           .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

Json textList(const QString &joined)
{
    // Empty items are skipped, so "a,,b" gives two entries and an empty text gives an empty list;
    // items are not trimmed.
    Json list = Json::array();
    for (const QString &item : joined.split(u',', Qt::SkipEmptyParts))
        list.push_back(toStdString(item));
    return list;
}

} // namespace

Json CourseCatalogue::coursesFor(const AccountRow &account)
{
    // Values bind in the order of the placeholders: the class in the join, the account, then the
    // time twice for the text that holdsAt puts in place of %1. The class joins only when it
    // belongs to this very course; otherwise classId and className come out empty.
    QSqlQuery query = m_database.run(
        QStringLiteral(
            "SELECT c.id, c.course_id, c.product_id, c.title, c.subject, c.teacher, c.school_id,"
            " c.school_name, c.target_school_id, c.target_school_name, c.major_id, c.major_name,"
            " c.direction_id, c.direction_name, c.cohort, c.service_items,"
            " e.student_course_name, e.valid_from_ms, e.valid_until_ms, cl.class_id, cl.name"
            " FROM entitlements e JOIN courses c ON c.id = e.course_ref"
            " LEFT JOIN classes cl ON cl.id = ? AND cl.course_ref = c.id"
            " WHERE e.account_ref = ? AND %1 ORDER BY c.sort_order, c.id")
            .arg(Entitlements::holdsAt()),
        {classRefOf(account), account.id, m_nowMs, m_nowMs});
    Json courses = Json::array();
    while (query.next()) {
        // courseRef is the row key the queries below join on; courseId is the id the client sees.
        const qint64 courseRef = query.value(0).toLongLong();
        const QString courseId = query.value(1).toString();
        // Column 12 goes out twice, as stored and split at commas: "a,b" is directionId "a,b" and
        // directionIds ["a","b"]. The status can be fixed because the query kept only entitlements
        // that hold now.
        Json course = {
            {"id", toStdString(courseId)},
            {"productId", text(query, 2)},
            {"title", text(query, 3)},
            {"subject", text(query, 4)},
            {"teacher", text(query, 5)},
            {"schoolId", text(query, 6)},
            {"schoolName", text(query, 7)},
            {"classId", text(query, 19)},
            {"className", text(query, 20)},
            {"targetSchoolId", text(query, 8)},
            {"targetSchoolName", text(query, 9)},
            {"majorId", text(query, 10)},
            {"majorName", text(query, 11)},
            {"directionId", text(query, 12)},
            {"directionName", text(query, 13)},
            {"directionIds", textList(query.value(12).toString())},
            {"cohort", text(query, 14)},
            {"studentCourseName", text(query, 16)},
            {"entitlement",
             {{"id", toStdString(courseId)},
              {"status", "active"},
              {"validFrom", query.value(17).toLongLong()},
              {"validUntil", query.value(18).toLongLong()}}},
            {"serviceItems", textList(query.value(15).toString())},
        };
        addLessons(course, courseRef, account.id);
        // materialsOf and serviceGroupsOf read these two keys with at(), which throws when one is
        // missing, so they are set even when the lists are empty.
        course["materials"] = courseMaterials(courseRef, courseId);
        course["serviceGroups"] = courseServiceGroups(courseRef);
        courses.push_back(std::move(course));
    }
    return courses;
}

void CourseCatalogue::addLessons(Json &course, qint64 courseRef, qint64 accountId)
{
    Json chapters = Json::array();
    QSqlQuery chapterQuery = m_database.run(
        QStringLiteral("SELECT chapter_id, title FROM chapters WHERE course_ref = ?"
                       " ORDER BY sort_order, id"),
        {courseRef});
    // Chapters are gathered first, so one without published lessons still appears, with an empty
    // lessonIds.
    while (chapterQuery.next())
        chapters.push_back({{"id", text(chapterQuery, 0)},
                            {"title", text(chapterQuery, 1)},
                            {"lessonIds", Json::array()}});

    // Unpublished lessons stay on the server: a student cannot open them, and they would
    // hold the course's progress below 100 %.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT l.lesson_id, l.title, l.duration_ms, l.file_id, l.cover_url,"
                       " l.subtitle_url, ch.chapter_id, ch.title, p.account_ref, p.position_ms,"
                       " p.duration_ms, p.watched_ms, p.completed, p.updated_at_ms"
                       " FROM lessons l JOIN chapters ch ON ch.id = l.chapter_ref"
                       " LEFT JOIN lesson_progress p ON p.lesson_ref = l.id AND p.account_ref = ?"
                       " WHERE ch.course_ref = ? AND l.published = 1"
                       " ORDER BY ch.sort_order, ch.id, l.sort_order, l.id"),
        {accountId, courseRef});
    Json lessons = Json::array();
    while (query.next()) {
        const std::string lessonId = text(query, 0);
        const qint64 durationMs = query.value(2).toLongLong();
        QString coverUrl = query.value(4).toString();
        // A stored cover wins; m_covers may be null, and then the link stays empty.
        if (coverUrl.isEmpty() && m_covers)
            coverUrl = m_covers->coverUrl(QString::fromStdString(lessonId));
        Json lesson = {
            {"id", lessonId},
            {"title", text(query, 1)},
            {"duration", durationText(durationMs)},
            {"durationMs", durationMs},
            {"status", "published"},
            {"groupName", text(query, 7)},
            {"chapterId", text(query, 6)},
            {"asset",
             {{"fileId", text(query, 3)},
              {"coverUrl", toStdString(coverUrl)},
              {"subtitleUrl", text(query, 5)}}},
        };
        // account_ref is NULL only when the join found no progress row. The key is then left out,
        // which tells a lesson without a record from one recorded at zero.
        if (!query.value(8).isNull()) {
            lesson["progress"] = {{"positionMs", query.value(9).toLongLong()},
                                  {"durationMs", query.value(10).toLongLong()},
                                  {"totalWatchMs", query.value(11).toLongLong()},
                                  {"completed", query.value(12).toBool()},
                                  {"updatedAtMs", query.value(13).toLongLong()}};
        }
        // Lessons arrive in sort order, so each lessonIds list is in that order too. This must run
        // before the move below empties lesson.
        for (auto chapter = chapters.begin(); chapter != chapters.end(); ++chapter) {
            if ((*chapter)["id"] == lesson["chapterId"])
                (*chapter)["lessonIds"].push_back(lessonId);
        }
        lessons.push_back(std::move(lesson));
    }
    course["chapters"] = std::move(chapters);
    course["lessons"] = std::move(lessons);
}

Json CourseCatalogue::courseMaterials(qint64 courseRef, const QString &courseId)
{
    // The left join keeps materials tied to no lesson; those of an unpublished lesson are left
    // out, as the lesson itself is.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT m.material_id, m.title, m.kind, l.lesson_id FROM materials m"
                       " LEFT JOIN lessons l ON l.id = m.lesson_ref"
                       " WHERE m.course_ref = ? AND (m.lesson_ref IS NULL OR l.published = 1)"
                       " ORDER BY m.sort_order, m.id"),
        {courseRef});
    Json materials = Json::array();
    while (query.next()) {
        Json material = {{"materialId", text(query, 0)},
                         {"title", text(query, 1)},
                         {"type", text(query, 2)},
                         {"courseId", toStdString(courseId)}};
        // The key is absent, not empty, for a material of the whole course.
        if (!query.value(3).isNull())
            material["lessonId"] = text(query, 3);
        materials.push_back(std::move(material));
    }
    return materials;
}

Json CourseCatalogue::courseServiceGroups(qint64 courseRef)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT group_id, school_name, major_name, direction_name, owner_name,"
                       " qq_group FROM service_groups WHERE course_ref = ? ORDER BY id"),
        {courseRef});
    Json groups = Json::array();
    while (query.next()) {
        groups.push_back({{"id", text(query, 0)},
                          {"schoolName", text(query, 1)},
                          {"majorName", text(query, 2)},
                          {"directionName", text(query, 3)},
                          {"ownerName", text(query, 4)},
                          {"qqGroup", text(query, 5)}});
    }
    return groups;
}

// The binding order differs from coursesFor: account first, for the join, then the time twice and
// the class last. An account without a class binds NULL there and sees only sessions open to the
// whole course. status = 'live' compares to 1 or 0, so DESC puts live sessions on top.
Json CourseCatalogue::liveSessionsFor(const AccountRow &account)
{
    // Live sessions of held courses, open to the whole course or to the account's class;
    // the one on air first, then by start time.
    QSqlQuery query = m_database.run(
        QStringLiteral(
            "SELECT ls.live_id, c.course_id, cl.class_id, ls.title, ls.subtitle, c.school_name,"
            " cl.name, ls.teacher, ls.starts_at_ms, ls.online, ls.reserved, ls.handout_count,"
            " ls.stream_name, ls.status, ls.record_enabled"
            " FROM live_sessions ls JOIN courses c ON c.id = ls.course_ref"
            " JOIN entitlements e ON e.course_ref = ls.course_ref AND e.account_ref = ?"
            " LEFT JOIN classes cl ON cl.id = ls.class_ref"
            " WHERE %1 AND (ls.class_ref IS NULL OR ls.class_ref = ?)"
            " ORDER BY ls.status = 'live' DESC, ls.starts_at_ms, ls.id")
            .arg(Entitlements::holdsAt()),
        {account.id, m_nowMs, m_nowMs, classRefOf(account)});
    Json sessions = Json::array();
    while (query.next()) {
        // classId and className are empty for a session open to the whole course.
        sessions.push_back({{"id", text(query, 0)},
                            {"courseId", text(query, 1)},
                            {"classId", text(query, 2)},
                            {"title", text(query, 3)},
                            {"subtitle", text(query, 4)},
                            {"schoolName", text(query, 5)},
                            {"className", text(query, 6)},
                            {"teacher", text(query, 7)},
                            {"startsAt", query.value(8).toLongLong()},
                            {"online", query.value(9).toLongLong()},
                            {"reserved", query.value(10).toLongLong()},
                            {"handoutCount", query.value(11).toLongLong()},
                            {"streamName", text(query, 12)},
                            {"status", text(query, 13)},
                            {"recordEnabled", query.value(14).toBool()}});
    }
    return sessions;
}

Json CourseCatalogue::materialsOf(const Json &courses)
{
    Json materials = Json::array();
    // If two courses list the same material id, the first copy is kept and the order stays: m1, m2
    // followed by m2, m3 gives m1, m2, m3.
    std::set<std::string> seen;
    for (auto course = courses.begin(); course != courses.end(); ++course) {
        const Json &list = course->at("materials");
        for (auto material = list.begin(); material != list.end(); ++material) {
            const std::string id = material->at("materialId").get<std::string>();
            if (seen.insert(id).second)
                materials.push_back(*material);
        }
    }
    return materials;
}

Json CourseCatalogue::serviceGroupsOf(const Json &courses)
{
    // Ids are not compared here, unlike in materialsOf: each course's groups are appended whole,
    // in course order.
    Json groups = Json::array();
    for (auto course = courses.begin(); course != courses.end(); ++course) {
        const Json &list = course->at("serviceGroups");
        for (auto group = list.begin(); group != list.end(); ++group)
            groups.push_back(*group);
    }
    return groups;
}

} // namespace server
