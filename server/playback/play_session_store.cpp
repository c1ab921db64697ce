/*
 * Keeps plays as database rows: issue inserts one under a new random id, and find reads it back
 * for the same account. issue does not set watched_ms, so a new row takes the column's default.
 */
#include "server/playback/play_session_store.h"

#include "server/storage/database.h"

#include <QRandomGenerator>

namespace server {

QString PlaySessionStore::issue(qint64 accountRef, qint64 lessonRef, qint64 nowMs)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString id = QStringLiteral("PS")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
    m_database.run(QStringLiteral("INSERT INTO play_sessions"
                                  " (play_session_id, account_ref, lesson_ref, issued_at_ms)"
                                  " VALUES (?, ?, ?, ?)"),
                   {id, accountRef, lessonRef, nowMs});
    return id;
}

std::optional<PlaySession> PlaySessionStore::find(const QString &playSessionId, qint64 accountRef)
{
    // Another account's play gives the same nullopt as an unknown id.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT lesson_ref, issued_at_ms, watched_ms FROM play_sessions"
                       " WHERE play_session_id = ? AND account_ref = ?"),
        {playSessionId, accountRef});
    if (!query.next())
        return std::nullopt;
    // The indices follow the SELECT list and the values follow PlaySession's field order, so
    // change them together.
    return PlaySession{query.value(0).toLongLong(), query.value(1).toLongLong(),
                       query.value(2).toLongLong()};
}

} // namespace server
