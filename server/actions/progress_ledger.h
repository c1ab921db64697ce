#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

class Database;
struct ProgressReport;

// One account's lesson progress as recordPlaybackProgressV2 keeps it: the newest position
// per lesson, the watched time summed over reports, completion, and the answer given to
// each report so that a report sent again is answered the same and counted once.
class ProgressLedger
{
public:
    // A published lesson the account was entitled to at the time asked.
    struct Lesson
    {
        qint64 ref = 0;
        qint64 durationMs = 0;
    };

    // A lesson counts as completed from this share of its duration on.
    static constexpr double completionShare = 0.96;

    ProgressLedger(Database &database, qint64 accountRef) : m_database(database), m_accountRef(accountRef) {}

    // The answer given when this event was first recorded, if it was.
    std::optional<Json> earlierAnswer(const QString &eventId);
    std::optional<Lesson> entitledLesson(const QString &lessonId, qint64 atMs);
    // Whether an authorisation of this account issued the play session for the lesson.
    bool issuedPlaySession(const QString &playSessionId, qint64 lessonRef);

    // Stores the report in one step (position if newer, watched time, completion, the
    // answer under its eventId) and gives the answer.
    Json record(const ProgressReport &report, const Lesson &lesson, qint64 nowMs);

private:
    Database &m_database;
    const qint64 m_accountRef;
};
