#pragma once

#include <QString>
#include <QtGlobal>

// One progress report as the recorder keeps it until the account's queue accepts it.
struct ProgressEvent
{
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    // position/duration had reached 0.96 when the event was made.
    bool completed = false;
    int lessonIndex = 0;
    QString playSessionId;
    // Watched time since the previous event, 0..600000.
    qint64 watchDeltaMs = 0;
    qint64 occurredAtMs = 0;
};
