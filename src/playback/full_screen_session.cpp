/*
 * Runs one full-screen visit as a single coroutine: enter() switches the window, opens the page,
 * sleeps until leave() emits left(), then switches the window back. The busy flag spans that whole
 * run and blocks a second one, while the open flag covers only the time the page is shown.
 */
#include "playback/full_screen_session.h"

#include "core/next_signal.h"
#include "host/device_channel.h"
#include "playback/playback_logging.h"
#include "playback/player_engine_controller.h"

#include <QPointer>

FullScreenSession::FullScreenSession(PlayerEngineController &player, DeviceChannel &device,
                                     QObject *parent)
    : QObject(parent), m_player(player), m_device(device)
{
}

QCoro::Task<> FullScreenSession::enter()
{
    QPointer<FullScreenSession> self(this);
    if (!m_player.ready() || m_busy)
        co_return;
    // The window must leave full-screen mode even when this session has gone with its page
    // meanwhile; the channel lives on with the application.
    QPointer<DeviceChannel> device(&m_device);
    setState(true, false);
    // A refusal is only logged; the page still opens.
    if (const auto failure = co_await device->setFullscreen(true))
        qCInfo(lcPlaybackControls) << "the window did not enter full screen";
    // The study page may have been hidden during the wait; then only the window mode is undone.
    if (self && m_player.pageShown()) {
        setState(true, true);
        emit opened();
        co_await nextSignal(this, &FullScreenSession::left);
    }
    if (device)
        co_await device->setFullscreen(false);
    if (self)
        setState(false, false);
}

void FullScreenSession::requestEnter()
{
    QCoro::connect(enter(), this, [] {});
}

void FullScreenSession::leave()
{
    if (!m_open)
        return;
    // Busy stays set until enter() has finished restoring the window.
    setState(true, false);
    emit left();
}

void FullScreenSession::setState(bool busy, bool open)
{
    if (busy == m_busy && open == m_open)
        return;
    m_busy = busy;
    m_open = open;
    emit changed();
}
