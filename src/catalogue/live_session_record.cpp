/*
 * Reads live sessions from backend JSON, turning counts and start times into a form ready to show.
 * parseLiveSessions passes the objects in the array to LiveSessionRecord::fromJson and keeps their
 * order. Fields with a default pass the record's own initial value as the fallback, so those
 * defaults live in the struct alone.
 */
#include "catalogue/live_session_record.h"

#include "core/tolerant_readers.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A count as the backend may send it (number or numeric text), rounded and kept in range.
int roundedCount(const Json &value)
{
    // A double holds both limits exactly, and clamping before the rounding and the cast keeps the
    // result within int: 12.6 gives 13, 3000000000 gives 2147483647.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return int(std::lround(std::clamp(readNumber(value), lowest, highest)));
}

// A number is a moment in milliseconds, shown in local time; a text is shown as it is.
QString momentText(const Json &value, const QString &fallback)
{
    if (!value.is_number())
        return cleanText(value, fallback);
    // Clamped so that llround gets a value a 64-bit integer can hold.
    const auto ms = qint64(std::llround(std::clamp(value.get<double>(), -8.64e15, 8.64e15)));
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
}

} // namespace

LiveSessionRecord LiveSessionRecord::fromJson(const Json &session)
{
    LiveSessionRecord record;
    record.id = firstText({{session, "id"}, {session, "liveId"}});
    record.courseId = cleanText(fieldOf(session, "courseId"));
    record.classId = cleanText(fieldOf(session, "classId"));
    record.title = cleanText(fieldOf(session, "title"), record.title);
    record.subtitle = firstText({{session, "subtitle"}, {session, "topic"}});
    record.schoolName = firstText({{session, "schoolName"}, {session, "school"}});
    record.className = cleanText(fieldOf(session, "className"), record.className);
    record.teacher = cleanText(fieldOf(session, "teacher"), record.teacher);
    record.startsAtText = momentText(fieldOf(session, "startsAt"), record.startsAtText);
    record.online = roundedCount(fieldOf(session, "online"));
    record.reserved = roundedCount(fieldOf(session, "reserved"));
    record.handoutCount = roundedCount(fieldOf(session, "handoutCount"));
    record.streamName = cleanText(fieldOf(session, "streamName"));
    record.status = cleanText(fieldOf(session, "status"), record.status);
    const Json &recordEnabled = fieldOf(session, "recordEnabled");
    // Recording is off only for an explicit boolean false; a missing, null, numeric or text value
    // leaves it on.
    record.recordEnabled = !(recordEnabled.is_boolean() && !recordEnabled.get<bool>());
    return record;
}

QList<LiveSessionRecord> parseLiveSessions(const Json &value)
{
    QList<LiveSessionRecord> sessions;
    if (!value.is_array())
        return sessions;
    for (const Json &element : value) {
        // Unlike lessons, sessions aren't dropped for their status; only elements that aren't
        // objects are skipped.
        if (element.is_object())
            sessions.append(LiveSessionRecord::fromJson(element));
    }
    return sessions;
}
