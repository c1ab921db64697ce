/*
 * Runs each start as a coroutine sleeping on the clock, and tells the current wait from outdated
 * ones by a generation number that start() and stop() both raise.
 */
#include "core/clock_timer.h"

#include "core/clock.h"

#include <QPointer>

ClockTimer::ClockTimer(Clock &clock, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_clock(clock), m_interval(interval)
{
}

void ClockTimer::start()
{
    m_active = true;
    QCoro::connect(wait(++m_generation), this, [] {});
}

void ClockTimer::stop()
{
    m_active = false;
    ++m_generation;
}

QCoro::Task<> ClockTimer::wait(quint64 generation)
{
    // The sleep also ends when this timer is destroyed, so `self` must be tested before any member
    // is read.
    QPointer<ClockTimer> self(this);
    co_await m_clock.sleep(m_interval, this);
    // A wait that was stopped or replaced meanwhile ends silently.
    if (!self || generation != m_generation)
        co_return;
    // Cleared before the signal, so that a slot calling start() again leaves the timer active.
    m_active = false;
    emit timeout();
}
