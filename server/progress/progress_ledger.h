#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace server {

class Database;
struct ProgressReport;
struct PublishedLesson;

// One account's lesson progress as recordPlaybackProgressV2 keeps it: the newest position
// per lesson, the watched time summed over reports, completion, and the answer given to
// each report so that a report sent again is answered the same and counted once.
class ProgressLedger
{
public:
    // A lesson counts as completed from this share of its duration on.
    static constexpr double completionShare = 0.96;

    ProgressLedger(Database &database, qint64 accountRef)
        : m_database(database), m_accountRef(accountRef)
    {
    }

    // The answer given when this event was first recorded, if it was.
    std::optional<Json> earlierAnswer(const QString &eventId);

    // Stores the report in one step (position if newer, watched time for the lesson and
    // for its play session, completion, the answer under its eventId) and gives the answer.
    Json record(const ProgressReport &report, const PublishedLesson &lesson, qint64 nowMs);

private:
    Database &m_database;
    const qint64 m_accountRef;
};

} // namespace server
