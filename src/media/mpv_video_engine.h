#pragma once

#include "media/mpv_error_log.h"
#include "media/mpv_start_options.h"
#include "media/video_frame_source.h"

#include <QPromise>
#include <QImage>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;
struct mpv_event_property;
struct mpv_node;
struct MpvFunctions;

// The standard video player on libmpv: one mpv instance for one source, drawn by mpv's
// software renderer so that it works without a GPU and without a display.
//
// mpv calls back on its own threads only to say that events or a new picture are waiting;
// each callback posts one queued call to the GUI thread, which does all the work there.
class MpvVideoEngine final : public VideoFrameSource
{
    Q_OBJECT
public:
    // The failure of an address that is not http(s) with a host; it names the failure code
    // of a refused address, so that the student sees that message.
    static inline const QString refusedAddressText =
        QStringLiteral("address refused: not a network media address (PLAYBACK_URL_REJECTED)");
    // The failure of a machine without the mpv library (or with one too old for the engine).
    static inline const QString libraryMissingText =
        QStringLiteral("the video engine is not available: its library could not be loaded");

    MpvVideoEngine(const QUrl &source, const MpvStartOptions &options, QObject *parent = nullptr);
    ~MpvVideoEngine() override;

    QCoro::Task<> initialize() override;
    void setLooping(bool looping) override;
    void setVolume(double volume) override;
    QCoro::Task<> setPlaybackSpeed(double rate) override;
    void seekTo(std::chrono::milliseconds position) override;
    void play() override;
    void pause() override;
    void dispose() override;

    bool isInitialized() const override { return m_initialized; }
    std::chrono::milliseconds duration() const override { return m_duration; }
    std::chrono::milliseconds position() const override { return m_position; }
    bool isPlaying() const override { return m_loaded && !m_paused; }
    bool isBuffering() const override { return m_seeking || m_pausedForCache; }
    double playbackSpeed() const override { return m_speed; }
    std::optional<QString> errorDescription() const override { return m_error; }
    QSize videoSize() const override { return m_videoSize; }

    QCoro::Task<QByteArray> grabFrame(int width, int height) override;

    void setFrameSize(QSize pixels) override;
    QImage currentFrame() const override { return m_frame; }

private:
    // mpv's answer to an asynchronous request: its status and, for commands, the result.
    using ReplyHandler = std::function<void(int status, const mpv_node *result)>;
    // How loading ended: nothing when the source is ready, else the failure text.
    using LoadOutcome = std::optional<QString>;

    void createCore();
    void configure(const MpvStartOptions &options);
    bool startLoading();
    void observeProperties();
    void setFlag(const char *name, bool value);
    void setNumber(const char *name, double value);
    void setText(const char *name, const char *value);
    std::uint64_t expectReply(ReplyHandler handler);

    void postDrain();
    void postRender();
    void drainEvents();
    bool handleEvent(const mpv_event &event);
    bool handlePropertyChange(std::uint64_t property, const mpv_event_property &value);
    bool judgeEnding();
    void failLoading(int status);
    void checkEarlyEnd();
    void settleLoad(const LoadOutcome &outcome);
    void release();

    void renderWhenDue();
    void renderFrame();

    QUrl m_source;
    MpvStartOptions m_options;
    bool m_disposed = false;
    // The library's functions, resolved when the core is made; they stay valid for the process.
    const MpvFunctions *m_api = nullptr;
    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    std::atomic_bool m_drainPosted{false};
    std::atomic_bool m_renderPosted{false};

    std::uint64_t m_nextReplyId = 1;
    std::unordered_map<std::uint64_t, ReplyHandler> m_replies;
    MpvErrorLog m_errorLog;

    std::shared_ptr<QPromise<LoadOutcome>> m_load;
    bool m_loaded = false;
    bool m_initialized = false;
    bool m_hasVideo = true;
    bool m_pictureArrived = false;
    std::chrono::milliseconds m_duration{0};
    std::chrono::milliseconds m_position{0};
    bool m_paused = true;
    bool m_seeking = false;
    bool m_pausedForCache = false;
    bool m_endReached = false;
    // An end of file seen in the current batch of events, judged once the batch is read.
    std::optional<int> m_endFileError;
    bool m_endReachedChanged = false;
    double m_speed = 1.0;
    // The rate mpv last accepted; m_speed follows it once mpv reports the change.
    double m_acceptedSpeed = 1.0;
    std::optional<QString> m_error;
    QSize m_videoSize;

    QSize m_frameSize;
    QImage m_frame;
};
