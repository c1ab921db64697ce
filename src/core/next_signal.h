#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

// Passes on only the first signal it gets.
class SignalRelay : public QObject
{
    Q_OBJECT
public:
    void fire();

signals:
    void fired();

private:
    bool m_fired = false;
};

// Completes at the next emission of `signal` by `sender`, or when the sender goes away.
// QCoro resumes `co_await qCoro(sender, signal)` through one queued call per emission and,
// in the version we build with, lets a second queued emission resume a wait that has
// already finished; the relay makes sure only one resumption is ever queued.
template<typename Sender, typename Signal>
QCoro::Task<> nextSignal(Sender *sender, Signal signal)
{
    SignalRelay relay;
    QObject::connect(sender, signal, &relay, &SignalRelay::fire);
    QObject::connect(sender, &QObject::destroyed, &relay, &SignalRelay::fire);
    co_await qCoro(&relay, &SignalRelay::fired);
}
