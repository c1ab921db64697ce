#pragma once

#include "core/clock.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// The wait of withTimeLimit ran out before its work finished.
class TimeLimitExceeded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Waits for `work` at most `limit` on `clock`. Gives the work's result (or rethrows its
// failure); throws TimeLimitExceeded("<what> timeout after N ms") when the limit comes
// first, and WaitAbandoned when the clock goes away first. The work itself is not cancelled:
// it runs on and its late result is dropped; the wait for the limit ends with the race.
QCoro::Task<> withTimeLimit(QCoro::Task<> work, Clock &clock, std::chrono::milliseconds limit,
                            QString what);

namespace TimeLimitDetail {
// Runs `work` and keeps its result where a wait that gave up cannot leave it dangling.
template<typename T>
QCoro::Task<> keepResult(QCoro::Task<T> work, std::shared_ptr<std::optional<T>> result)
{
    *result = co_await std::move(work);
}
} // namespace TimeLimitDetail

// The same for work with a result.
template<typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> work, Clock &clock, std::chrono::milliseconds limit,
                             QString what)
{
    auto result = std::make_shared<std::optional<T>>();
    co_await withTimeLimit(TimeLimitDetail::keepResult(std::move(work), result), clock, limit,
                           std::move(what));
    co_return std::move(**result);
}
