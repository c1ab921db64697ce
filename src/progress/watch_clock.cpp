/*
 * Sums the gaps between ticks in m_accumulatedMs and pays them out in capped portions.
 */
#include "progress/watch_clock.h"

#include "core/clock.h"

#include <algorithm>

void WatchClock::tick(bool watching)
{
    const qint64 now = m_clock.nowMs();
    if (m_lastTickMs > 0 && m_watchingAtLastTick && now > m_lastTickMs)
        m_accumulatedMs += std::min(now - m_lastTickMs, maxGapMs);
    // Moved on even when nothing was added, so a pause is not counted later.
    m_lastTickMs = now;
    m_watchingAtLastTick = watching;
}

void WatchClock::restart(bool watching)
{
    m_lastTickMs = m_clock.nowMs();
    m_watchingAtLastTick = watching;
}

void WatchClock::reset()
{
    m_lastTickMs = 0;
    m_accumulatedMs = 0;
    m_watchingAtLastTick = false;
}

qint64 WatchClock::takeDelta()
{
    // With 700000 ms accumulated, this returns 600000 and leaves 100000.
    const qint64 delta = std::clamp<qint64>(m_accumulatedMs, 0, maxDeltaMs);
    m_accumulatedMs = std::max<qint64>(m_accumulatedMs - delta, 0);
    return delta;
}
