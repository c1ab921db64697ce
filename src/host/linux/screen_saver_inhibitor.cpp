/*
 * Holds or gives back one screen saver inhibition over D-Bus, with the cookie as the record of
 * whether it is held. setInhibited stores the wish and, unless another call is already at work,
 * runs inhibit or release until cookie and wish agree or a bus call fails. Overlapping calls share
 * m_wanted and m_busy, so only one loop talks to the bus at a time.
 */
#include "host/linux/screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QPointer>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage inhibitCall()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("Playing a lesson");
    return call;
}

QDBusMessage unInhibitCall(uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"));
    call << cookie;
    return call;
}

DeviceError busFailure(const QDBusMessage &reply)
{
    // An Inhibit reply without a cookie also comes here; it is not an error message and has no
    // error name, hence the fixed text.
    const QString reason = reply.type() == QDBusMessage::ErrorMessage
                               ? reply.errorName() + QLatin1Char(' ') + reply.errorMessage()
                               : QStringLiteral("unexpected reply");
    return {DeviceError::Kind::PlatformFailure, reason};
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(BusConnector connectBus, QObject *parent)
    : QObject(parent), m_connectBus(std::move(connectBus))
{
}

QCoro::Task<DeviceReply> ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    QPointer<ScreenSaverInhibitor> self(this);
    // Stored before the busy check, so that a loop already running sees the new wish once its bus
    // call returns.
    m_wanted = inhibited;
    if (m_busy)
        co_return DeviceReply::of(true);
    if (!m_bus)
        m_bus = m_connectBus();
    if (!m_bus->isConnected())
        co_return DeviceReply::failure(DeviceError::Kind::PlatformFailure,
                                       QStringLiteral("no session bus"));
    m_busy = true;
    // If false is asked for while Inhibit is pending, the first pass stores the cookie, the second
    // sees that it is no longer wanted and releases it, and the loop ends. A wish that already
    // matches the state causes no bus call.
    std::optional<DeviceError> failure;
    // A wish may change while the bus answers; go on until the state matches the latest.
    while (!failure && isInhibited() != m_wanted) {
        if (m_wanted)
            failure = co_await inhibit();
        else
            failure = co_await release();
        // Must come before the loop condition, which reads members that are gone if the inhibitor
        // was destroyed during the await.
        if (!self)
            co_return DeviceReply::failure(DeviceError::Kind::Other, QStringLiteral("closed"));
    }
    m_busy = false;
    if (failure)
        co_return DeviceReply{QVariant(), failure};
    co_return DeviceReply::of(true);
}

QCoro::Task<std::optional<DeviceError>> ScreenSaverInhibitor::inhibit()
{
    QPointer<ScreenSaverInhibitor> self(this);
    const QDBusMessage reply = co_await m_bus->asyncCall(inhibitCall());
    // This nullopt does not pass for success, because setInhibited checks its own guard next.
    if (!self)
        co_return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return busFailure(reply);
    m_cookie = reply.arguments().constFirst().toUInt();
    co_return std::nullopt;
}

QCoro::Task<std::optional<DeviceError>> ScreenSaverInhibitor::release()
{
    QPointer<ScreenSaverInhibitor> self(this);
    // Needs a held cookie. setInhibited ensures one by calling release only when state and wish
    // differ and the wish is false.
    const QDBusMessage reply = co_await m_bus->asyncCall(unInhibitCall(*m_cookie));
    if (!self)
        co_return std::nullopt;
    // The cookie is spent either way: a refused UnInhibit will not succeed on a retry.
    m_cookie.reset();
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return busFailure(reply);
    co_return std::nullopt;
}
