#pragma once

#include "media/video_engine.h"

#include <QList>
#include <QSet>
#include <QUrl>
#include <optional>

class VirtualClock;

// A scriptable player for controller tests. Time runs on a VirtualClock: while playing,
// the position follows the clock at the current rate and changed() is emitted every
// `tickInterval`, as a real engine reports its position.
class FakeVideoEngine final : public VideoEngine
{
    Q_OBJECT
public:
    // How the instance behaves; set before initialize().
    struct Script
    {
        std::chrono::milliseconds duration{std::chrono::minutes(5)};
        QSize videoSize{1280, 720};
        std::chrono::milliseconds initializeDelay{200};
        bool initializeHangs = false;
        std::optional<QString> initializeFailure;
        // Rates that setPlaybackSpeed refuses.
        QList<double> refusedRates;
        // How long a seek takes to show in the snapshot (mpv seeks on its own thread: its
        // first report has the new position and buffering together), then how long the
        // engine buffers.
        std::chrono::milliseconds seekReportLag{0};
        std::chrono::milliseconds seekSettle{150};
        std::chrono::milliseconds tickInterval{250};
        // How long play() and pause() take to show in the snapshot (mpv applies them on its
        // own thread and reports them later).
        std::chrono::milliseconds playStateLag{0};
    };

    FakeVideoEngine(QUrl source, Script script, VirtualClock &clock);
    ~FakeVideoEngine() override;

    QCoro::Task<> initialize() override;
    void setLooping(bool looping) override { m_looping = looping; }
    void setVolume(double volume) override;
    QCoro::Task<> setPlaybackSpeed(double rate) override;
    void seekTo(std::chrono::milliseconds position) override;
    void play() override;
    void pause() override;
    void dispose() override;

    bool isInitialized() const override { return m_initialized && !m_disposed; }
    std::chrono::milliseconds duration() const override;
    std::chrono::milliseconds position() const override;
    bool isPlaying() const override { return m_playing; }
    bool isBuffering() const override { return m_buffering; }
    double playbackSpeed() const override { return m_speed; }
    std::optional<QString> errorDescription() const override { return m_error; }
    QSize videoSize() const override;
    QCoro::Task<QByteArray> grabFrame(int width, int height) override;

    // Test controls.
    void raiseError(const QString &text);
    QUrl source() const { return m_source; }
    bool disposed() const { return m_disposed; }
    double volume() const { return m_volume; }
    QList<qint64> seeks() const { return m_seeks; }
    int initializeCalls() const { return m_initializeCalls; }
    // Volumes set while the engine was positioned away from where it started.
    QList<double> volumes() const { return m_volumes; }

private:
    QCoro::Task<> applyPlayingLater(bool playing, quint64 request);
    void applyPlaying(bool playing);
    QCoro::Task<> tickWhilePlaying(quint64 generation);
    QCoro::Task<> beginSeekLater(qint64 positionMs, quint64 seekNumber);
    void beginSeek(qint64 positionMs, quint64 seekNumber);
    QCoro::Task<> settleAfterSeek(quint64 seekNumber);
    void anchorPosition();

    QUrl m_source;
    Script m_script;
    VirtualClock &m_clock;
    bool m_initialized = false;
    bool m_disposed = false;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_looping = true;
    double m_speed = 1.0;
    double m_volume = 1.0;
    std::optional<QString> m_error;
    // Position at m_anchorMs of virtual time; it advances from there while playing.
    qint64 m_positionMs = 0;
    qint64 m_anchorMs = 0;
    quint64 m_playGeneration = 0;
    quint64 m_playRequest = 0;
    quint64 m_seekNumber = 0;
    QList<qint64> m_seeks;
    QList<double> m_volumes;
    int m_initializeCalls = 0;
    class Gate;
    std::unique_ptr<Gate> m_initializeGate;
};
