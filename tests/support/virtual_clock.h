#pragma once

#include "support/fake_clock.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <map>

// A fake clock whose sleeps wait in virtual time: run() processes the event loop and,
// whenever nothing else is runnable, jumps to the earliest pending wake-up. Timed rules
// (debounces, time limits, settle polls) thus run in order without real waiting.
// When the clock is destroyed, the events already posted are processed and every sleep still
// pending is abandoned (it throws WaitAbandoned), and so is every sleep asked for while the
// clock goes, so that no frame waits for ever.
class VirtualClock final : public FakeClock
{
public:
    using FakeClock::FakeClock;
    ~VirtualClock() override;

    // Runs until `done` holds or `limit` of virtual time has passed; false on the limit.
    bool runUntil(const std::function<bool()> &done,
                  std::chrono::milliseconds limit = std::chrono::minutes(5));
    // Runs `duration` of virtual time, waking every sleep that falls due in it.
    void runFor(std::chrono::milliseconds duration);

    int pendingSleeps() const { return int(m_sleepers.size()); }

protected:
    void schedule(std::chrono::milliseconds duration, ClockWait &wait) override;

private:
    using Key = std::pair<qint64, quint64>;
    void drainEvents();
    bool wakeEarliest(qint64 notAfterMs);

    // Keyed by (deadline, order of request) so that equal deadlines wake in request order.
    // A sleep that ends early (its owner went) leaves the map as its wait is destroyed.
    std::map<Key, QPointer<ClockWait>> m_sleepers;
    quint64 m_nextOrder = 0;
    bool m_going = false;
};
