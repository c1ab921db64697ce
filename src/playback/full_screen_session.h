#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class DeviceChannel;
class PlayerEngineController;

// Full screen for one study page: asks the native window to enter full-screen mode, shows
// the full-screen page over the study page (the same engine instance goes on playing) and,
// once that page is left, always asks the window to leave full-screen mode again. While a
// page is opening or open no second one opens.
class FullScreenSession : public QObject
{
    Q_OBJECT
    // A full-screen page is opening or open.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The full-screen page is shown.
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
public:
    FullScreenSession(PlayerEngineController &player, DeviceChannel &device, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool isOpen() const { return m_open; }

    // Opens the page while the lesson plays and no page is opening or open; completes when
    // the page has been left and the window asked to leave full-screen mode.
    QCoro::Task<> enter();
    Q_INVOKABLE void requestEnter();
    // The page closes (its back button, F, Escape, or the study page going away).
    Q_INVOKABLE void leave();

signals:
    void changed();
    // The page is about to show: its controls start from the inline ones.
    void opened();
    void left();

private:
    void setState(bool busy, bool open);

    PlayerEngineController &m_player;
    DeviceChannel &m_device;
    bool m_busy = false;
    bool m_open = false;
};
