/*
 * Reads and writes students' lesson notes in lesson_notes, with one bound SQL statement per method
 * and no state besides the database reference. add makes the public id that update and remove
 * later take, and ofLesson hands the same ids out in its items. Ownership is kept inside the WHERE
 * clauses instead of by a lookup beforehand, so the affected row count alone tells a caller
 * whether a note matched.
 */
#include "server/interactions/note_store.h"

#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

QString NoteStore::add(qint64 accountRef, qint64 lessonRef, qint64 positionMs,
                       const QString &content, qint64 nowMs)
{
    const QString id = newPublicId("nt");
    // Both times start as nowMs; update later moves updated_at_ms and leaves created_at_ms alone.
    m_database.run(QStringLiteral("INSERT INTO lesson_notes (note_id, account_ref, lesson_ref,"
                                  " position_ms, content, created_at_ms, updated_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id, accountRef, lessonRef, positionMs, content, nowMs, nowMs});
    return id;
}

bool NoteStore::update(qint64 accountRef, qint64 lessonRef, const QString &noteId,
                       qint64 positionMs, const QString &content, qint64 nowMs)
{
    return m_database
               .run(QStringLiteral("UPDATE lesson_notes SET position_ms = ?, content = ?,"
                                   " updated_at_ms = ?"
                                   " WHERE note_id = ? AND account_ref = ? AND lesson_ref = ?"),
                    {positionMs, content, nowMs, noteId, accountRef, lessonRef})
               .numRowsAffected()
        > 0;
}

bool NoteStore::remove(qint64 accountRef, const QString &noteId)
{
    return m_database
               .run(QStringLiteral("DELETE FROM lesson_notes WHERE note_id = ? AND account_ref = ?"),
                    {noteId, accountRef})
               .numRowsAffected()
        > 0;
}

Json NoteStore::ofLesson(qint64 accountRef, qint64 lessonRef)
{
    // The id column breaks ties, so two notes at 90000 ms keep their order from call to call. The
    // reads by index below depend on this column order.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT note_id, position_ms, content, created_at_ms, updated_at_ms"
                       " FROM lesson_notes WHERE account_ref = ? AND lesson_ref = ?"
                       " ORDER BY position_ms, id"),
        {accountRef, lessonRef});
    Json list = Json::array();
    while (query.next()) {
        list.push_back({{"id", toStdString(query.value(0).toString())},
                        {"positionMs", query.value(1).toLongLong()},
                        {"content", toStdString(query.value(2).toString())},
                        {"createdAt", query.value(3).toLongLong()},
                        {"updatedAt", query.value(4).toLongLong()}});
    }
    return list;
}

} // namespace server
