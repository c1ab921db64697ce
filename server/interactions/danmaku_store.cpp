/*
 * Writes danmaku to lesson_danmaku and reads the approved ones back as JSON. Moderation is decided
 * by the caller: add() only turns held into the status that approved() filters on. A held one is
 * stored but stays out of the list while its status is 'pending'.
 */
#include "server/interactions/danmaku_store.h"

#include "server/storage/database.h"
#include "server/storage/public_id.h"

namespace server {

QString DanmakuStore::add(qint64 accountRef, qint64 lessonRef, qint64 positionMs,
                          const QString &content, bool held, qint64 nowMs)
{
    const QString id = newPublicId("dm");
    // The mode is fixed to 'scroll', so the seven bound values follow the column order with mode
    // left out.
    m_database.run(QStringLiteral("INSERT INTO lesson_danmaku (danmaku_id, account_ref, lesson_ref,"
                                  " position_ms, content, mode, status, created_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?, 'scroll', ?, ?)"),
                   {id, accountRef, lessonRef, positionMs, content,
                    held ? QStringLiteral("pending") : QStringLiteral("approved"), nowMs});
    return id;
}

Json DanmakuStore::approved(qint64 lessonRef, int limit)
{
    // The row id settles the order of posts from the same millisecond, so the limit cuts off the
    // same older ones on each read.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT danmaku_id, content, position_ms, created_at_ms FROM lesson_danmaku"
                       " WHERE lesson_ref = ? AND status = 'approved'"
                       " ORDER BY created_at_ms DESC, id DESC LIMIT ?"),
        {lessonRef, limit});
    Json list = Json::array();
    while (query.next()) {
        list.push_back({{"id", toStdString(query.value(0).toString())},
                        {"content", toStdString(query.value(1).toString())},
                        {"positionMs", query.value(2).toLongLong()},
                        {"createdAt", query.value(3).toLongLong()}});
    }
    return list;
}

} // namespace server
