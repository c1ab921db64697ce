/*
 * Simulates playback on virtual time without decoding anything. The position is computed from an
 * anchor (a position and the clock time it belongs to), which is renewed whenever rate, play state
 * or buffering changes. Delayed seeks, delayed play changes and ticks are coroutines that sleep on
 * the clock. Each carries a number and does nothing on waking if its counter has moved on, so the
 * newest request wins. They also hold a QPointer, because the engine may be destroyed while they
 * sleep.
 */
#include "support/fake_video_engine.h"

#include "core/next_signal.h"
#include "support/virtual_clock.h"

#include <QPointer>
#include <algorithm>

// Lets a pending initialize() finish early when the instance is disposed.
class FakeVideoEngine::Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

FakeVideoEngine::FakeVideoEngine(QUrl source, Script script, VirtualClock &clock)
    : m_source(std::move(source))
    , m_script(std::move(script))
    , m_clock(clock)
    , m_initializeGate(std::make_unique<Gate>())
{
}

FakeVideoEngine::~FakeVideoEngine() = default;

QCoro::Task<> FakeVideoEngine::initialize()
{
    ++m_initializeCalls;
    QPointer<FakeVideoEngine> self(this);
    if (m_script.initializeHangs) {
        co_await nextSignal(m_initializeGate.get(), &Gate::opened);
    } else {
        co_await m_clock.sleep(m_script.initializeDelay, this);
    }
    // The pointer is tested first, since m_disposed can be read only while the engine exists. A
    // dispose() during either wait ends here as an exception.
    if (!self || m_disposed)
        throw VideoEngineError("engine disposed");
    if (m_script.initializeFailure) {
        m_error = m_script.initializeFailure;
        throw VideoEngineError(m_script.initializeFailure->toStdString());
    }
    m_initialized = true;
    // Until now duration() was 0, which held position() at 0. Moving the anchor keeps the time
    // before initialization from counting as played if play() came early.
    m_anchorMs = m_clock.nowMs();
    emit changed();
}

void FakeVideoEngine::setVolume(double volume)
{
    m_volume = volume;
    m_volumes.append(volume);
}

QCoro::Task<> FakeVideoEngine::setPlaybackSpeed(double rate)
{
    if (m_script.refusedRates.contains(rate))
        throw VideoEngineError("rate not supported");
    // Time already played is fixed at the old rate before the rate changes. After 4000 ms at 1.0,
    // a switch to 2.0 without this would make the position jump to 8000 ms.
    anchorPosition();
    m_speed = rate;
    emit changed();
    co_return;
}

void FakeVideoEngine::anchorPosition()
{
    // position() reads the old anchor time, so it must run before m_anchorMs moves, or the elapsed
    // time would be lost.
    m_positionMs = position().count();
    m_anchorMs = m_clock.nowMs();
}

void FakeVideoEngine::seekTo(std::chrono::milliseconds position)
{
    m_seeks.append(position.count());
    if (m_script.seekReportLag.count() > 0)
        QCoro::connect(beginSeekLater(position.count(), ++m_seekNumber), this, [] {});
    else
        beginSeek(position.count(), ++m_seekNumber);
}

// A newer seek that comes meanwhile replaces this one, as mpv merges queued seeks.
QCoro::Task<> FakeVideoEngine::beginSeekLater(qint64 positionMs, quint64 seekNumber)
{
    QPointer<FakeVideoEngine> self(this);
    co_await m_clock.sleep(m_script.seekReportLag, this);
    if (self && seekNumber == m_seekNumber)
        beginSeek(positionMs, seekNumber);
}

// The position stays at the target while m_buffering is set, because position() adds elapsed time
// only when not buffering. Targets past the end are clamped to the duration, which is 0 before
// initialization.
void FakeVideoEngine::beginSeek(qint64 positionMs, quint64 seekNumber)
{
    m_positionMs = std::clamp<qint64>(positionMs, 0, duration().count());
    m_anchorMs = m_clock.nowMs();
    m_buffering = true;
    QCoro::connect(settleAfterSeek(seekNumber), this, [] {});
    emit changed();
}

QCoro::Task<> FakeVideoEngine::settleAfterSeek(quint64 seekNumber)
{
    QPointer<FakeVideoEngine> self(this);
    co_await m_clock.sleep(m_script.seekSettle, this);
    // An older seek must not end the buffering of a newer one. With no report lag and a settle
    // time of 150 ms, seeks at 0 and 100 ms keep the engine buffering until 250 ms.
    if (!self || seekNumber != m_seekNumber)
        co_return;
    m_anchorMs = m_clock.nowMs();
    m_buffering = false;
    emit changed();
}

void FakeVideoEngine::play()
{
    // play() and pause() share one counter, so of two quick calls the earlier is dropped when its
    // lag ends.
    if (m_script.playStateLag.count() > 0)
        QCoro::connect(applyPlayingLater(true, ++m_playRequest), this, [] {});
    else
        applyPlaying(true);
}

void FakeVideoEngine::pause()
{
    if (m_script.playStateLag.count() > 0)
        QCoro::connect(applyPlayingLater(false, ++m_playRequest), this, [] {});
    else
        applyPlaying(false);
}

QCoro::Task<> FakeVideoEngine::applyPlayingLater(bool playing, quint64 request)
{
    QPointer<FakeVideoEngine> self(this);
    co_await m_clock.sleep(m_script.playStateLag, this);
    if (self && request == m_playRequest)
        applyPlaying(playing);
}

void FakeVideoEngine::applyPlaying(bool playing)
{
    if (playing == m_playing || (playing && m_disposed))
        return;
    // This must run before m_playing changes: on pause it keeps the time played, on play it leaves
    // out the time spent paused.
    anchorPosition();
    m_playing = playing;
    // Both branches raise the generation, so a tick loop from before stops at its next wake-up,
    // even after a quick pause and play.
    if (playing)
        QCoro::connect(tickWhilePlaying(++m_playGeneration), this, [] {});
    else
        ++m_playGeneration;
    emit changed();
}

QCoro::Task<> FakeVideoEngine::tickWhilePlaying(quint64 generation)
{
    QPointer<FakeVideoEngine> self(this);
    while (true) {
        co_await m_clock.sleep(m_script.tickInterval, this);
        if (!self || generation != m_playGeneration || m_disposed)
            co_return;
        emit changed();
    }
}

void FakeVideoEngine::dispose()
{
    if (m_disposed)
        return;
    ++m_playRequest; // a pause or play still on its way is dropped
    applyPlaying(false);
    m_disposed = true;
    emit m_initializeGate->opened();
}

std::chrono::milliseconds FakeVideoEngine::duration() const
{
    return m_initialized ? m_script.duration : std::chrono::milliseconds(0);
}

std::chrono::milliseconds FakeVideoEngine::position() const
{
    qint64 position = m_positionMs;
    if (m_playing && !m_buffering)
        position += qint64((m_clock.nowMs() - m_anchorMs) * m_speed);
    return std::chrono::milliseconds(std::clamp<qint64>(position, 0, duration().count()));
}

QSize FakeVideoEngine::videoSize() const
{
    return m_initialized ? m_script.videoSize : QSize();
}

QCoro::Task<QByteArray> FakeVideoEngine::grabFrame(int width, int height)
{
    co_return QByteArray(width * height * 4, char(0x80));
}

void FakeVideoEngine::raiseError(const QString &text)
{
    // Anchoring comes first, while m_playing still tells position() to count the elapsed time. The
    // error and the stop then show together in one changed().
    anchorPosition();
    m_error = text;
    m_playing = false;
    ++m_playGeneration;
    emit changed();
}

#include "fake_video_engine.moc"
