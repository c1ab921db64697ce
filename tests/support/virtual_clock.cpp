#include "support/virtual_clock.h"

#include <QCoreApplication>

// What is already on its way finishes first (a resumption queued when a waited-for object
// went, for one); then every sleep left is abandoned, and what that sets off finishes too.
VirtualClock::~VirtualClock()
{
    drainEvents();
    m_going = true;
    while (!m_sleepers.empty()) {
        const QPointer<ClockWait> wait = m_sleepers.extract(m_sleepers.begin()).mapped();
        if (wait)
            wait->abandon();
    }
    drainEvents();
}

void VirtualClock::schedule(std::chrono::milliseconds duration, ClockWait &wait)
{
    if (m_going) {
        wait.abandon();
        return;
    }
    const Key key(nowMs() + duration.count(), m_nextOrder++);
    m_sleepers.emplace(key, &wait);
    QObject::connect(&wait, &QObject::destroyed, [this, key] { m_sleepers.erase(key); });
}

void VirtualClock::drainEvents()
{
    if (!QCoreApplication::instance())
        return;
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
    // Resumed from the event loop, as a timer would be: what the sleeper then hands to
    // deleteLater goes at the next pass.
    if (node.mapped())
        QMetaObject::invokeMethod(node.mapped().data(), &ClockWait::finish, Qt::QueuedConnection);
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
