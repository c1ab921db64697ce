#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace server {

// One progress report of recordPlaybackProgressV2 as the client's queue sends it, read
// strictly: the client always sends these keys with these types, so anything else is a
// malformed report rather than something to guess at.
struct ProgressReport
{
    QString eventId;
    QString lessonId;
    QString playSessionId; // empty: sent without one (refused)
    QString phone;         // empty: not given
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 watchDeltaMs = 0;
    qint64 occurredAtMs = 0;

    // nullopt when a key is missing or mistyped, or eventId or lessonId is empty.
    static std::optional<ProgressReport> read(const Json &envelope);
};

} // namespace server
