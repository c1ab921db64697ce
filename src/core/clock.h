#pragma once

#include <QtGlobal>

// Wall and monotonic time. Every "now" in the client comes from here so that tests can
// move time without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Milliseconds on a clock that never jumps; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;

    // The process-wide real clock.
    static Clock &system();
};
