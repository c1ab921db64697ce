#pragma once

#include <QtGlobal>

class Clock;

// Measures how long the video was really watched between two progress events. Time is
// added only between two ticks when the earlier tick saw the video being watched, so pauses
// do not count, and one gap counts at most `maxGapMs`, so a suspended machine or a jumping
// system clock cannot inflate it.
class WatchClock
{
public:
    static constexpr qint64 maxGapMs = 3000;
    // The most one event may carry; the rest waits for the next one.
    static constexpr qint64 maxDeltaMs = 600000;

    explicit WatchClock(const Clock &clock) : m_clock(clock) {}

    void tick(bool watching);
    // Starts measuring from now without counting the time since the last tick.
    void restart(bool watching);
    void reset();
    // The watched time for the next event, at most maxDeltaMs; any excess is carried over.
    qint64 takeDelta();

    qint64 accumulatedMs() const { return m_accumulatedMs; }

private:
    const Clock &m_clock;
    qint64 m_lastTickMs = 0; // 0: never ticked
    bool m_watchingAtLastTick = false;
    qint64 m_accumulatedMs = 0;
};
