#pragma once

#include <QtGlobal>

namespace server {

class Database;

// One rating (1 to 5) per account and lesson; rating again replaces it.
class RatingStore
{
public:
    explicit RatingStore(Database &database) : m_database(database) {}

    void rate(qint64 accountRef, qint64 lessonRef, int score, qint64 nowMs);
    // The account's score for the lesson, 0 when it has not rated it.
    int scoreOf(qint64 accountRef, qint64 lessonRef);

private:
    Database &m_database;
};

} // namespace server
