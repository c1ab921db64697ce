/*
 * Creates the id of a new play, stores it with its account, lesson and time, and returns it after
 * the insert.
 */
#include "server/actions/play_session_store.h"

#include "server/database.h"

#include <QRandomGenerator>

QString PlaySessionStore::issue(qint64 accountRef, qint64 lessonRef, qint64 nowMs)
{
    // Four 32-bit words are 16 bytes, hence 32 hexadecimal digits and 34 characters with the
    // prefix.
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
