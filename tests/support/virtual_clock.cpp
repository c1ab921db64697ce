#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

class VirtualClock::Wakeup : public QObject
{
    Q_OBJECT
signals:
    void fired();
};

VirtualClock::~VirtualClock() = default;

QCoro::Task<> VirtualClock::sleep(std::chrono::milliseconds duration)
{
    auto wakeup = std::make_shared<Wakeup>();
    m_sleepers.emplace(std::pair(nowMs() + std::max<qint64>(duration.count(), 0), m_nextOrder++),
                       wakeup);
    co_await qCoro(wakeup.get(), &Wakeup::fired);
}

void VirtualClock::drainEvents()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool VirtualClock::wakeEarliest(qint64 notAfterMs)
{
    if (m_sleepers.empty() || m_sleepers.begin()->first.first > notAfterMs)
        return false;
    auto node = m_sleepers.extract(m_sleepers.begin());
    if (node.key().first > nowMs())
        advance(node.key().first - nowMs());
    emit node.mapped()->fired();
    return true;
}

bool VirtualClock::runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const qint64 end = nowMs() + limit.count();
    drainEvents();
    while (!done()) {
        if (!wakeEarliest(end)) {
            if (nowMs() < end)
                advance(end - nowMs());
            drainEvents();
            return done();
        }
        drainEvents();
    }
    return true;
}

void VirtualClock::runFor(std::chrono::milliseconds duration)
{
    runUntil([] { return false; }, duration);
}

#include "virtual_clock.moc"
