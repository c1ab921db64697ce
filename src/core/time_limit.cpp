#include "core/time_limit.h"

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace {

// Which of the work and the timer finished first; shared by the limited wait and the work
// so that either may end last. The timer only watches it: its sleep is bound to the race
// and ends as soon as the race is over and gone.
class Race : public QObject
{
public:
    enum class Outcome { Open, Finished, TimedOut, ClockGone };

    void decide(Outcome outcome, std::exception_ptr failure = {})
    {
        if (m_outcome != Outcome::Open)
            return;
        m_outcome = outcome;
        m_failure = std::move(failure);
        if (m_waiter)
            std::exchange(m_waiter, {}).resume();
    }
    Outcome outcome() const { return m_outcome; }
    const std::exception_ptr &failure() const { return m_failure; }

    // Suspends until the race is decided (decide resumes the coroutine directly).
    struct Awaiter
    {
        Race &race;
        bool await_ready() const noexcept { return race.m_outcome != Outcome::Open; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { race.m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Awaiter decided() { return Awaiter{*this}; }

private:
    Outcome m_outcome = Outcome::Open;
    std::exception_ptr m_failure;
    std::coroutine_handle<> m_waiter;
};

QCoro::Task<> runWork(std::shared_ptr<Race> race, QCoro::Task<> work)
{
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    race->decide(Race::Outcome::Finished, std::move(failure));
}

QCoro::Task<> runTimer(QPointer<Race> race, Clock &clock, std::chrono::milliseconds limit)
{
    try {
        co_await clock.sleep(limit, race.data());
    } catch (const WaitAbandoned &) {
        if (race)
            race->decide(Race::Outcome::ClockGone);
        co_return;
    }
    if (race)
        race->decide(Race::Outcome::TimedOut);
}

} // namespace

QCoro::Task<> withTimeLimit(QCoro::Task<> work, Clock &clock, std::chrono::milliseconds limit,
                            QString what)
{
    auto race = std::make_shared<Race>();
    QCoro::connect(runWork(race, std::move(work)), race.get(), [] {});
    if (race->outcome() == Race::Outcome::Open)
        QCoro::connect(runTimer(race.get(), clock, limit), race.get(), [] {});
    co_await race->decided();
    switch (race->outcome()) {
    case Race::Outcome::TimedOut:
        throw TimeLimitExceeded(QStringLiteral("%1 timeout after %2 ms")
                                    .arg(what)
                                    .arg(limit.count())
                                    .toStdString());
    case Race::Outcome::ClockGone:
        throw WaitAbandoned();
    default:
        if (race->failure())
            std::rethrow_exception(race->failure());
    }
}
