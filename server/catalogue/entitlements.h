#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace server {

class Database;

// A published lesson and what playing it needs.
struct PublishedLesson
{
    qint64 ref = 0;
    QString lessonId; // also the name of the lesson's media folder
    qint64 courseRef = 0;
    qint64 durationMs = 0;
    QString mode;          // mp4_hls, hls, drm or none
    QString minAppVersion; // empty: any version
    QString subtitleFile;  // a file of the media folder; empty: none
};

// Whether an account may study one lesson at one time.
struct LessonAccess
{
    std::optional<PublishedLesson> lesson; // none: no published lesson has the id
    bool entitled = false;

    // What an action on the lesson answers instead: LESSON_NOT_FOUND (unpublished lessons
    // stay hidden) or LESSON_NOT_ENTITLED; none when the account may study it.
    std::optional<Json> refusal() const;
};

// The one answer to "may this account study this at this time": an entitlement to a course
// holds from its start until its end (0 as its end means none).
class Entitlements
{
public:
    explicit Entitlements(Database &database) : m_database(database) {}

    LessonAccess lesson(qint64 accountId, const QString &lessonId, qint64 atMs);
    bool holdsCourse(qint64 accountId, qint64 courseRef, qint64 atMs);

    // The same rule as an SQL condition on the entitlements table aliased `e`, for the
    // catalogue's joins; it takes the time bound twice.
    static QString holdsAt();

private:
    Database &m_database;
};

} // namespace server
