#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A failure of an engine operation; what() is the engine's own text (for example mpv's
// "loading failed"), which the failure classifier turns into a message for the student.
class VideoEngineError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One instance of the standard video player, created for one network address. All calls
// are made on the GUI thread; the engine reports every change of its snapshot through
// changed(). Operations that can fail throw VideoEngineError.
class VideoEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoEngine() override = default;

    // Opens the source; completes once the duration and the video size are known, and
    // throws with the engine's error text when the source cannot be opened.
    virtual QCoro::Task<> initialize() = 0;
    virtual void setLooping(bool looping) = 0;
    // 0..1.
    virtual void setVolume(double volume) = 0;
    // Throws when the source or decoder cannot play at this rate.
    virtual QCoro::Task<> setPlaybackSpeed(double rate) = 0;
    // Asks for a jump; the position settles later (see isBuffering and position).
    virtual void seekTo(std::chrono::milliseconds position) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Frees everything the instance holds; the snapshot stays readable afterwards.
    virtual void dispose() = 0;

    // The snapshot.
    virtual bool isInitialized() const = 0;
    virtual std::chrono::milliseconds duration() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;
    virtual double playbackSpeed() const = 0;
    // The engine's error text while it reports one.
    virtual std::optional<QString> errorDescription() const = 0;
    virtual QSize videoSize() const = 0;

    // The current picture scaled to width x height, as tightly packed RGBA bytes; empty
    // when there is no picture yet.
    virtual QCoro::Task<QByteArray> grabFrame(int width, int height) = 0;

signals:
    // Any field of the snapshot may have changed.
    void changed();
};

// Disposes an engine nobody shows any more and deletes it once control is back in the event
// loop. A failing dispose is ignored: the engine goes away either way.
inline void disposeAndDelete(VideoEngine *engine)
{
    if (!engine)
        return;
    try {
        engine->dispose();
    } catch (...) {
    }
    engine->deleteLater();
}

// Makes engine instances for network addresses; production uses mpv, tests a fake.
using VideoEngineFactory = std::function<std::unique_ptr<VideoEngine>(const QUrl &source)>;
