#pragma once

#include "support/fake_clock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

// A fake clock whose sleeps wait in virtual time: run() processes the event loop and,
// whenever nothing else is runnable, jumps to the earliest pending wake-up. Timed rules
// (debounces, time limits, settle polls) thus run in order without real waiting.
class VirtualClock final : public FakeClock
{
public:
    using FakeClock::FakeClock;
    ~VirtualClock() override;

    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    // Runs until `done` holds or `limit` of virtual time has passed; false on the limit.
    bool runUntil(const std::function<bool()> &done,
                  std::chrono::milliseconds limit = std::chrono::minutes(5));
    // Runs `duration` of virtual time, waking every sleep that falls due in it.
    void runFor(std::chrono::milliseconds duration);

    int pendingSleeps() const { return int(m_sleepers.size()); }

private:
    class Wakeup;
    void drainEvents();
    bool wakeEarliest(qint64 notAfterMs);

    // Keyed by (deadline, order of request) so that equal deadlines wake in request order.
    std::map<std::pair<qint64, quint64>, std::shared_ptr<Wakeup>> m_sleepers;
    quint64 m_nextOrder = 0;
};
