#pragma once

#include "core/clock.h"

namespace server {

// The system clock moved ahead by a shift that only the test action advanceServerClock
// changes, so that tests against a real server process can let hours pass at once.
class ShiftedClock : public Clock
{
public:
    qint64 nowMs() const override { return Clock::system().nowMs() + m_shiftMs; }
    qint64 monotonicMs() const override { return Clock::system().monotonicMs() + m_shiftMs; }

    void advance(qint64 ms) { m_shiftMs += ms; }

private:
    qint64 m_shiftMs = 0;
};

} // namespace server
