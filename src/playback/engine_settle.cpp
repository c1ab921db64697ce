#include "playback/engine_settle.h"

#include "core/clock.h"
#include "core/next_signal.h"
#include "core/time_limit.h"

#include <algorithm>

namespace {

constexpr qint64 settleNearMs = 1800;
constexpr qint64 settleMovingMs = 5000;
constexpr qint64 settleMovedMs = 20;

QCoro::Task<> changeOf(QPointer<VideoEngine> engine)
{
    if (engine)
        co_await nextSignal(engine.data(), &VideoEngine::changed);
}

// A seek that lands quickly is noticed at its change report instead of at the next poll.
QCoro::Task<> nextChangeOf(Clock &clock, QPointer<VideoEngine> engine)
{
    try {
        co_await withTimeLimit(changeOf(engine), clock, settlePoll, QStringLiteral("settle poll"));
    } catch (const TimeLimitExceeded &) {
    }
}

} // namespace

QCoro::Task<bool> waitUntilSettled(Clock &clock, QPointer<VideoEngine> engine, qint64 targetMs,
                                   std::function<bool()> stillWanted)
{
    const qint64 duration = engine ? engine->duration().count() : 0;
    if (duration <= 0)
        co_return false;
    const qint64 target = std::clamp<qint64>(targetMs, 0, duration);
    const qint64 deadline = clock.nowMs() + settleLimit.count();
    qint64 previous = engine->position().count();
    while (clock.nowMs() < deadline) {
        if (!stillWanted() || !engine || !engine->isInitialized() || engine->errorDescription())
            co_return false;
        const qint64 position = engine->position().count();
        const qint64 miss = std::abs(position - target);
        // Moving on counts only from a position already near the target: the engine's first
        // report after a seek has the new position, and that jump is not playback.
        const bool movingOn = position > previous + settleMovedMs
            && std::abs(previous - target) <= settleMovingMs && miss <= settleMovingMs;
        if (!engine->isBuffering() && (miss <= settleNearMs || movingOn))
            co_return true;
        co_await nextChangeOf(clock, engine);
        previous = position;
    }
    co_return false;
}
