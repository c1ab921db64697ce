/*
 * Moves wall time and monotonic time forward by the same number of milliseconds.
 */
#include "support/fake_clock.h"

void FakeClock::advance(qint64 ms)
{
    m_nowMs += ms;
    m_monotonicMs += ms;
}
