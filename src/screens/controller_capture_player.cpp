/*
 * Answers a capture's questions about the video by asking the controller anew on each call,
 * because there may be no current engine; the getters then give false, zero or an empty size.
 * Seeking and pausing start the controller's coroutines without waiting for them to end.
 */
#include "screens/controller_capture_player.h"

#include "playback/player_engine_controller.h"
#include "playback/seek_control.h"

ControllerCapturePlayer::ControllerCapturePlayer(PlayerEngineController &controller)
    : m_controller(controller)
{
}

bool ControllerCapturePlayer::isReady() const
{
    return m_controller.ready();
}

std::chrono::milliseconds ControllerCapturePlayer::position() const
{
    const VideoEngine *engine = m_controller.engine();
    // Needs a ready controller as well as an engine, whereas duration() asks only for an
    // initialized engine.
    return m_controller.ready() && engine ? engine->position() : std::chrono::milliseconds(0);
}

// Through the page's seek loop, as a drag's end: muted while it seeks, the play state kept,
// progress recorded after it.
void ControllerCapturePlayer::seekTo(std::chrono::milliseconds position)
{
    QCoro::connect(m_controller.seek()->seekTo(position, true, false), &m_controller, [] {});
}

bool ControllerCapturePlayer::isInitialized() const
{
    const VideoEngine *engine = m_controller.engine();
    return engine && engine->isInitialized();
}

std::chrono::milliseconds ControllerCapturePlayer::duration() const
{
    return isInitialized() ? m_controller.engine()->duration() : std::chrono::milliseconds(0);
}

QSize ControllerCapturePlayer::videoSize() const
{
    const VideoEngine *engine = m_controller.engine();
    return engine ? engine->videoSize() : QSize();
}

void ControllerCapturePlayer::pause()
{
    QCoro::connect(m_controller.pauseAndRecord(), &m_controller, [] {});
}

QCoro::Task<QByteArray> ControllerCapturePlayer::grabFrame(int width, int height)
{
    // The engine is fetched once, so a grab stays with the one that was current when it began,
    // even if the controller changes engines meanwhile.
    QPointer<VideoEngine> engine = m_controller.engine();
    if (!engine)
        co_return QByteArray();
    co_return co_await engine->grabFrame(width, height);
}
