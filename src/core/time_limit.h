#pragma once

#include "core/clock.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <stdexcept>

// The wait of withTimeLimit ran out before its work finished.
class TimeLimitExceeded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Waits for `work` at most `limit` on `clock`. Gives the work's result (or rethrows its
// failure); throws TimeLimitExceeded("<what> timeout after N ms") when the limit comes
// first. The work itself is not cancelled: it runs on and its late result is dropped.
QCoro::Task<> withTimeLimit(QCoro::Task<> work, Clock &clock, std::chrono::milliseconds limit,
                            QString what);
