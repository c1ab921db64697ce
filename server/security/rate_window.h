#pragma once

#include <QtGlobal>
#include <deque>

class Clock;

namespace server {

// At most maxEvents admitted in any window of windowMs, counted over everything it is asked
// about together.
class RateWindow
{
public:
    RateWindow(const Clock &clock, int maxEvents, qint64 windowMs)
        : m_clock(clock), m_maxEvents(maxEvents), m_windowMs(windowMs)
    {
    }

    // Whether one more event fits now; an admitted event is counted.
    bool admit();

private:
    const Clock &m_clock;
    const int m_maxEvents;
    const qint64 m_windowMs;
    std::deque<qint64> m_admittedAtMs;
};

} // namespace server
