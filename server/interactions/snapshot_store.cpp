/*
 * Stores lesson bookmarks in lesson_snapshots and reads them back as JSON, either for one lesson
 * or for the whole account. Both reads share itemColumns and itemOf, so a bookmark has the same
 * basic fields in each, and archive adds the lesson and course fields after them. Changes match on
 * the public id and the account together, and the affected row count becomes the returned bool.
 */
#include "server/interactions/snapshot_store.h"

#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

namespace {

// Reads by index, so the order must match itemColumns. The query must already stand on a row.
Json itemOf(const QSqlQuery &query)
{
    return {{"id", toStdString(query.value(0).toString())},
            {"positionMs", query.value(1).toLongLong()},
            {"title", toStdString(query.value(2).toString())},
            {"note", toStdString(query.value(3).toString())},
            {"imageUrl", ""},
            {"createdAt", query.value(4).toLongLong()}};
}

// The s. prefix means a query using these columns must alias lesson_snapshots as s; it also keeps
// s.title apart from l.title in archive.
const char *const itemColumns = "s.snapshot_id, s.position_ms, s.title, s.note, s.created_at_ms";

} // namespace

QString SnapshotStore::add(qint64 accountRef, qint64 lessonRef, qint64 positionMs,
                           qint64 durationMs, const QString &title, const QString &note,
                           qint64 nowMs)
{
    const QString id = newPublicId("sn");
    m_database.run(QStringLiteral("INSERT INTO lesson_snapshots (snapshot_id, account_ref,"
                                  " lesson_ref, position_ms, duration_ms, title, note,"
                                  " created_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, accountRef, lessonRef, positionMs, durationMs, title, note, nowMs});
    return id;
}

// Position, duration and creation time stay as captured, so an edited bookmark keeps its place in
// both lists.
bool SnapshotStore::update(qint64 accountRef, const QString &snapshotId, const QString &title,
                           const QString &note)
{
    return m_database
               .run(QStringLiteral("UPDATE lesson_snapshots SET title = ?, note = ?"
                                   " WHERE snapshot_id = ? AND account_ref = ?"),
                    {title, note, snapshotId, accountRef})
               .numRowsAffected()
        > 0;
}

bool SnapshotStore::remove(qint64 accountRef, const QString &snapshotId)
{
    return m_database
               .run(QStringLiteral("DELETE FROM lesson_snapshots"
                                   " WHERE snapshot_id = ? AND account_ref = ?"),
                    {snapshotId, accountRef})
               .numRowsAffected()
        > 0;
}

Json SnapshotStore::ofLesson(qint64 accountRef, qint64 lessonRef)
{
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1 FROM lesson_snapshots s WHERE s.account_ref = ?"
                       " AND s.lesson_ref = ? ORDER BY s.position_ms, s.id")
            .arg(QLatin1String(itemColumns)),
        {accountRef, lessonRef});
    // Starting from an array makes a lesson without bookmarks give [] instead of null.
    Json list = Json::array();
    while (query.next())
        list.push_back(itemOf(query));
    return list;
}

Json SnapshotStore::archive(qint64 accountRef)
{
    // The joins climb from lesson to chapter to course, because a bookmark row holds just the
    // lesson's reference. They are inner joins, so a bookmark appears only while its lesson,
    // chapter and course rows exist. Bookmarks made in the same millisecond are ordered by
    // descending id.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1, l.title, l.lesson_id, c.course_id FROM lesson_snapshots s"
                       " JOIN lessons l ON l.id = s.lesson_ref"
                       " JOIN chapters ch ON ch.id = l.chapter_ref"
                       " JOIN courses c ON c.id = ch.course_ref"
                       " WHERE s.account_ref = ? ORDER BY s.created_at_ms DESC, s.id DESC")
            .arg(QLatin1String(itemColumns)),
        {accountRef});
    Json list = Json::array();
    while (query.next()) {
        Json item = itemOf(query);
        // itemColumns fills indexes 0 to 4, so the joined columns start at 5; a sixth shared
        // column would move lessonTitle to 6 and the two after it likewise.
        item["lessonTitle"] = toStdString(query.value(5).toString());
        item["lessonId"] = toStdString(query.value(6).toString());
        item["courseId"] = toStdString(query.value(7).toString());
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace server
