#pragma once

#include "host/device_host.h"

#include <QDBusConnection>
#include <functional>
#include <optional>

// Keeps the screen saver and display sleep away through the freedesktop ScreenSaver
// service on the session bus (Inhibit / UnInhibit with a cookie).
//
// The bus is connected at the first wish, not when the inhibitor is made: connecting may
// start a bus daemon, and the client makes its inhibitor before its first frame.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    using BusConnector = std::function<QDBusConnection()>;

    explicit ScreenSaverInhibitor(BusConnector connectBus = &QDBusConnection::sessionBus,
                                  QObject *parent = nullptr);

    // Asks for the screen to stay on (or to be released again). Calls may overlap: the
    // latest wish wins, and a call made while another one talks to the bus leaves the
    // work to it and answers true.
    QCoro::Task<DeviceReply> setInhibited(bool inhibited);
    bool isInhibited() const { return m_cookie.has_value(); }

private:
    QCoro::Task<std::optional<DeviceError>> inhibit();
    QCoro::Task<std::optional<DeviceError>> release();

    BusConnector m_connectBus;
    std::optional<QDBusConnection> m_bus;
    std::optional<uint> m_cookie;
    bool m_wanted = false;
    bool m_busy = false;
};
