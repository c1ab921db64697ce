#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtGlobal>
#include <chrono>
#include <coroutine>

// Thrown out of Clock::sleep when the clock itself goes away before the time comes (only a
// test's virtual clock ever does): the sleeping coroutine and everything awaiting it unwind
// without running on. Not a std::exception, so that handlers for failures leave it alone.
struct WaitAbandoned
{
};

// One pending Clock::sleep as its clock sees it. The clock finishes it when the time has
// come, or abandons it when the clock goes away first; the sleep's owner going away
// finishes it at once. It lives in the sleeping frame and is destroyed when the sleep ends.
class ClockWait final : public QObject
{
public:
    // The sleep completes (the first of finish and abandon counts).
    void finish() { end(State::Finished); }
    // The sleep throws WaitAbandoned.
    void abandon() { end(State::Abandoned); }

private:
    friend class Clock;
    enum class State { Pending, Finished, Abandoned };

    // Awaited by Clock::sleep; finish and abandon resume the coroutine directly.
    struct Awaiter
    {
        ClockWait &wait;
        bool await_ready() const noexcept { return wait.m_state != State::Pending; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wait.m_waiter = waiter; }
        void await_resume() const;
    };

    explicit ClockWait(const QObject *owner);
    void end(State state);

    State m_state = State::Pending;
    std::coroutine_handle<> m_waiter;
};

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

    // Completes after at least `duration`, or at once when `owner` is destroyed first: a
    // coroutine that sleeps for an object then finds the object's QPointer null and returns,
    // and its frame goes with the object instead of outliving it until the time comes.
    // `owner` may be null for a wait that belongs to no object. Throws WaitAbandoned when the
    // clock goes away first.
    QCoro::Task<> sleep(std::chrono::milliseconds duration, const QObject *owner);

    // The process-wide real clock.
    static Clock &system();

protected:
    // Times `wait`: finishes it once `duration` has passed. The real clock uses a precise timer
    // that `wait` owns.
    virtual void schedule(std::chrono::milliseconds duration, ClockWait &wait);
};
