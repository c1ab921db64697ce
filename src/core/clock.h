#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <chrono>

// Wall and monotonic time, and waiting for a while. Every "now" and every timed wait of the
// client's rules comes from here so that tests can move time without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Microseconds since the epoch, for names that must differ within one millisecond.
    virtual qint64 nowUs() const { return nowMs() * 1000; }
    // Milliseconds on a clock that never jumps; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    // Completes after at least `duration` (a precise timer on the real clock).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration);

    // The process-wide real clock.
    static Clock &system();
};
