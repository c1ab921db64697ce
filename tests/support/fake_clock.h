#pragma once

#include "core/clock.h"

// A clock that moves only when a test says so.
class FakeClock : public Clock
{
public:
    explicit FakeClock(qint64 nowMs = 1'765'800'000'000) : m_nowMs(nowMs) {}

    qint64 nowMs() const override { return m_nowMs; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void advance(qint64 ms);
    // Moves wall time only, as a suspended machine or a changed system clock would.
    void jumpWall(qint64 ms) { m_nowMs += ms; }

private:
    qint64 m_nowMs;
    qint64 m_monotonicMs = 0;
};
