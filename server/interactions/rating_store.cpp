/*
 * Keeps lesson ratings with one upsert and one lookup, both keyed by account and lesson.
 */
#include "server/interactions/rating_store.h"

#include "server/storage/database.h"

namespace server {

void RatingStore::rate(qint64 accountRef, qint64 lessonRef, int score, qint64 nowMs)
{
    // The conflict clause needs a unique key over account_ref and lesson_ref. A 3 followed by a 5
    // leaves one row with 5 and the later time.
    m_database.run(QStringLiteral("INSERT INTO lesson_ratings (account_ref, lesson_ref, score,"
                                  " rated_at_ms) VALUES (?, ?, ?, ?)"
                                  " ON CONFLICT (account_ref, lesson_ref) DO UPDATE SET"
                                  " score = excluded.score, rated_at_ms = excluded.rated_at_ms"),
                   {accountRef, lessonRef, score, nowMs});
}

int RatingStore::scoreOf(qint64 accountRef, qint64 lessonRef)
{
    QSqlQuery query = m_database.run(QStringLiteral("SELECT score FROM lesson_ratings"
                                                    " WHERE account_ref = ? AND lesson_ref = ?"),
                                     {accountRef, lessonRef});
    // 0 cannot be mistaken for a rating from 1 to 5.
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace server
