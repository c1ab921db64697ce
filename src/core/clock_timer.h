#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

class Clock;

// A restartable one-shot timer that waits on a Clock, so that tests run it in virtual time.
// start() replaces a pending wait; stop() cancels it; timeout() follows the interval after
// the last start.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    ClockTimer(Clock &clock, std::chrono::milliseconds interval, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    QCoro::Task<> wait(quint64 generation);

    Clock &m_clock;
    std::chrono::milliseconds m_interval;
    quint64 m_generation = 0;
    bool m_active = false;
};
