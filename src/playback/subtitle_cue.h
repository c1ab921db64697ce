#pragma once

#include <QString>
#include <chrono>

// One subtitle shown from `start` until just before `end` (end > start). Timestamps are read
// in milliseconds and kept at microsecond resolution, the engine's position unit.
struct SubtitleCue
{
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    QString text; // one or more lines joined by "\n", markup removed, never empty

    bool operator==(const SubtitleCue &) const = default;
};
