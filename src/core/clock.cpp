#include "core/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_monotonic.start(); }
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 nowUs() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    qint64 monotonicMs() const override { return m_monotonic.elapsed(); }

private:
    QElapsedTimer m_monotonic;
};

} // namespace

ClockWait::ClockWait(const QObject *owner)
{
    // The owner's QPointers are already null when it announces its end, so the resumed
    // coroutine sees that its object is gone.
    if (owner)
        connect(owner, &QObject::destroyed, this, &ClockWait::finish);
}

void ClockWait::end(State state)
{
    if (m_state != State::Pending)
        return;
    m_state = state;
    if (m_waiter)
        std::exchange(m_waiter, {}).resume();
}

void ClockWait::Awaiter::await_resume() const
{
    if (wait.m_state == State::Abandoned)
        throw WaitAbandoned();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration, const QObject *owner)
{
    ClockWait wait(owner);
    schedule(std::max(duration, std::chrono::milliseconds(0)), wait);
    co_await ClockWait::Awaiter{wait};
}

// A coarse timer may fire up to 5 % early; callers rely on the wait being a lower bound.
void Clock::schedule(std::chrono::milliseconds duration, ClockWait &wait)
{
    auto *timer = new QTimer(&wait);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &wait, &ClockWait::finish);
    timer->start(duration);
}
