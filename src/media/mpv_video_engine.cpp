#include "media/mpv_video_engine.h"

#include "core/address_check.h"
#include "media/media_logging.h"
#include "media/mpv_library.h"

#include <QPointer>

#include <QCoroFuture>
#include <QFile>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reply identifiers of observed properties; request replies count up from firstRequestId.
enum ObservedProperty : std::uint64_t {
    TimePos = 1,
    Duration,
    Pause,
    PausedForCache,
    Seeking,
    Speed,
    VideoWidth,
    VideoHeight,
    EofReached,
    firstRequestId = 100,
};

// A stream that ends this much before its duration ended because it broke off.
constexpr std::chrono::milliseconds earlyEndMargin{1000};

std::chrono::milliseconds millisecondsOf(double seconds)
{
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// The frame buffer: rows and start aligned to 64 bytes, which mpv's converters prefer.
QImage alignedFrame(QSize size)
{
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) & ~qsizetype(63);
    void *pixels = std::aligned_alloc(64, stride * size.height());
    if (!pixels)
        return {};
    return QImage(static_cast<uchar *>(pixels), size.width(), size.height(), stride,
                  QImage::Format_RGB32, [](void *data) { std::free(data); }, pixels);
}

// The picture of a `screenshot-raw` result (a map of w, h, stride, format and data).
QImage pictureOf(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP)
        return {};
    qint64 width = 0, height = 0, stride = 0;
    QByteArray format;
    const mpv_byte_array *data = nullptr;
    const mpv_node_list *map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
        const char *key = map->keys[i];
        const mpv_node &value = map->values[i];
        if (value.format == MPV_FORMAT_INT64 && std::strcmp(key, "w") == 0)
            width = value.u.int64;
        else if (value.format == MPV_FORMAT_INT64 && std::strcmp(key, "h") == 0)
            height = value.u.int64;
        else if (value.format == MPV_FORMAT_INT64 && std::strcmp(key, "stride") == 0)
            stride = value.u.int64;
        else if (value.format == MPV_FORMAT_STRING && std::strcmp(key, "format") == 0)
            format = value.u.string;
        else if (value.format == MPV_FORMAT_BYTE_ARRAY && std::strcmp(key, "data") == 0)
            data = value.u.ba;
    }
    if (format != "bgr0" || !data || width <= 0 || height <= 0 || stride < width * 4
        || qint64(data->size) < stride * height)
        return {};
    // Copied, because mpv frees the result once the event has been read.
    return QImage(static_cast<const uchar *>(data->data), int(width), int(height), stride,
                  QImage::Format_RGB32)
        .copy();
}

// Tightly packed RGBA bytes of the picture scaled to width x height, fully opaque.
QByteArray rgbaBytes(const QImage &picture, int width, int height)
{
    const QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBX8888);
    QByteArray bytes;
    bytes.reserve(qsizetype(width) * height * 4);
    for (int y = 0; y < height; ++y)
        bytes.append(reinterpret_cast<const char *>(scaled.constScanLine(y)), qsizetype(width) * 4);
    return bytes;
}

} // namespace

MpvVideoEngine::MpvVideoEngine(const QUrl &source, const MpvStartOptions &options, QObject *parent)
    : VideoFrameSource(parent)
    , m_source(source)
    , m_options(options)
    , m_nextReplyId(firstRequestId)
{
}

// The core is made when the source is opened: an instance that is replaced before it plays
// (the one a page holds until its lesson is authorised) costs nothing, and so does a
// client that never plays: the library itself is loaded by the first engine that opens.
void MpvVideoEngine::createCore()
{
    m_api = MpvLibrary::functions(m_options.library);
    if (!m_api) {
        m_error = libraryMissingText;
        return;
    }
    m_mpv = m_api->create();
    if (!m_mpv)
        return;
    configure(m_options);
    m_api->requestLogMessages(m_mpv, "warn");
    if (m_api->initialize(m_mpv) < 0) {
        m_api->terminateDestroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    observeProperties();
    m_api->setWakeupCallback(
        m_mpv, [](void *engine) { static_cast<MpvVideoEngine *>(engine)->postDrain(); }, this);
}

MpvVideoEngine::~MpvVideoEngine()
{
    release();
}

void MpvVideoEngine::configure(const MpvStartOptions &options)
{
    const auto set = [this](const char *name, const char *value) { m_api->setOptionString(m_mpv, name, value); };
    set("vo", "libmpv");
    set("ytdl", "no");
    set("load-scripts", "no");
    set("idle", "yes");
    // Playback starts paused: the controller positions the source before it plays.
    set("pause", "yes");
    // At the end the last picture stays and the position stays readable.
    set("keep-open", "yes");
    set("hr-seek", options.exactSeeks ? "yes" : "no");
    set("hwdec", options.hwdec.constData());
    // A small read-ahead, so that an expired address is noticed within seconds of playback
    // rather than after minutes of cached media.
    set("demuxer-max-bytes", "4MiB");
    set("demuxer-max-back-bytes", "1MiB");
    set("network-timeout", "15");
    // mpv trusts any certificate unless told otherwise; the media addresses carry signed
    // keys and the lessons are paid content.
    set("tls-verify", "yes");
    if (!options.tlsCaFile.isEmpty())
        set("tls-ca-file", QFile::encodeName(options.tlsCaFile).constData());
    // Without a usable audio device play silently instead of failing.
    set("audio-fallback-to-null", "yes");
    // Pictures are drawn as soon as they are due; the GUI thread never waits for one.
    set("video-timing-offset", "0");
}

void MpvVideoEngine::observeProperties()
{
    m_api->observeProperty(m_mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, Seeking, "seeking", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, Speed, "speed", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, VideoWidth, "video-params/w", MPV_FORMAT_INT64);
    m_api->observeProperty(m_mpv, VideoHeight, "video-params/h", MPV_FORMAT_INT64);
    m_api->observeProperty(m_mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);
}

QCoro::Task<> MpvVideoEngine::initialize()
{
    // Only network media reach mpv: it would as well open local files, devices and its own
    // protocols (edl://, av://, fd://, …) from an address the backend sent.
    if (!isAllowedAddress(m_source, AllowedSchemes::HttpOrHttps)) {
        qCWarning(lcMpv) << "refused to open an address with the scheme" << m_source.scheme();
        m_error = refusedAddressText;
        throw VideoEngineError(refusedAddressText.toStdString());
    }
    if (!m_mpv && !m_disposed)
        createCore();
    if (!m_api)
        throw VideoEngineError(libraryMissingText.toStdString());
    if (!m_mpv)
        throw VideoEngineError("the video engine is not available");
    if (!m_load && !startLoading())
        throw VideoEngineError("the video renderer could not be created");
    const QFuture<LoadOutcome> loading = m_load->future();
    // The engine may be gone when loading settles; only the outcome is read from here on.
    const LoadOutcome failure = co_await loading;
    if (failure)
        throw VideoEngineError(failure->toStdString());
}

bool MpvVideoEngine::startLoading()
{
    // mpv drops the video track of a file loaded before a render context exists.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (m_api->renderContextCreate(&m_render, m_mpv, params) < 0) {
        m_render = nullptr;
        return false;
    }
    m_api->renderContextSetUpdateCallback(
        m_render, [](void *engine) { static_cast<MpvVideoEngine *>(engine)->postRender(); }, this);

    m_load = std::make_shared<QPromise<LoadOutcome>>();
    m_load->start();
    m_errorLog.clear();
    const QByteArray address = m_source.toEncoded();
    const char *command[] = {"loadfile", address.constData(), nullptr};
    m_api->commandAsync(m_mpv, 0, command);
    return true;
}

void MpvVideoEngine::setLooping(bool looping)
{
    setText("loop-file", looping ? "inf" : "no");
}

void MpvVideoEngine::setVolume(double volume)
{
    setNumber("volume", std::clamp(volume, 0.0, 1.0) * 100.0);
}

QCoro::Task<> MpvVideoEngine::setPlaybackSpeed(double rate)
{
    if (!m_mpv)
        throw VideoEngineError("the video engine is not available");
    // The controller re-applies the rate after every start and seek; asking mpv again for
    // the rate it plays at would only add a round trip to its thread.
    if (m_acceptedSpeed == rate)
        co_return;
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    const QFuture<int> status = answer->future();
    const std::uint64_t id = expectReply([answer](int result, const mpv_node *) {
        answer->addResult(result);
        answer->finish();
    });
    m_api->setPropertyAsync(m_mpv, id, "speed", MPV_FORMAT_DOUBLE, &rate);
    QPointer<MpvVideoEngine> self(this);
    const MpvFunctions *api = m_api; // outlives the engine
    const int result = co_await status;
    if (result < 0)
        throw VideoEngineError(QStringLiteral("rate %1 refused: %2")
                                   .arg(rate)
                                   .arg(QString::fromUtf8(api->errorString(result)))
                                   .toStdString());
    if (self)
        m_acceptedSpeed = rate;
}

void MpvVideoEngine::seekTo(std::chrono::milliseconds position)
{
    if (!m_mpv)
        return;
    // Exactness comes from the hr-seek option chosen at start-up.
    const QByteArray seconds = QByteArray::number(double(position.count()) / 1000.0, 'f', 3);
    const char *command[] = {"seek", seconds.constData(), "absolute", nullptr};
    m_api->commandAsync(m_mpv, 0, command);
}

void MpvVideoEngine::play()
{
    setFlag("pause", false);
}

void MpvVideoEngine::pause()
{
    setFlag("pause", true);
}

void MpvVideoEngine::dispose()
{
    m_disposed = true;
    if (!m_mpv)
        return;
    release();
    emit changed();
}

void MpvVideoEngine::release()
{
    if (!m_mpv)
        return;
    // The render context must go before the core, and no callback may run afterwards.
    if (m_render) {
        m_api->renderContextSetUpdateCallback(m_render, nullptr, nullptr);
        m_api->renderContextFree(m_render);
        m_render = nullptr;
    }
    m_api->setWakeupCallback(m_mpv, nullptr, nullptr);
    m_api->terminateDestroy(m_mpv);
    m_mpv = nullptr;
    m_frame = QImage();

    settleLoad(QStringLiteral("the video engine was disposed"));
    // Every waiting request gets an answer, so that no caller waits forever.
    auto replies = std::move(m_replies);
    m_replies.clear();
    for (auto &[id, handler] : replies)
        handler(MPV_ERROR_UNINITIALIZED, nullptr);
}

QCoro::Task<QByteArray> MpvVideoEngine::grabFrame(int width, int height)
{
    if (!m_mpv || width <= 0 || height <= 0)
        co_return QByteArray();
    auto answer = std::make_shared<QPromise<QImage>>();
    answer->start();
    const QFuture<QImage> grabbed = answer->future();
    const std::uint64_t id = expectReply([answer](int status, const mpv_node *result) {
        answer->addResult(status >= 0 && result ? pictureOf(*result) : QImage());
        answer->finish();
    });
    const char *command[] = {"screenshot-raw", "video", nullptr};
    m_api->commandAsync(m_mpv, id, command);

    // From here on the engine may be gone; scaling runs off the GUI thread.
    const QImage picture = co_await grabbed;
    if (picture.isNull())
        co_return QByteArray();
    co_return co_await QtConcurrent::run(rgbaBytes, picture, width, height);
}

void MpvVideoEngine::setFrameSize(QSize pixels)
{
    if (pixels == m_frameSize)
        return;
    m_frameSize = pixels;
    // A paused picture is drawn again at the new size at once.
    if (m_render && m_videoSize.isValid() && !pixels.isEmpty())
        renderFrame();
}

void MpvVideoEngine::setFlag(const char *name, bool value)
{
    if (!m_mpv)
        return;
    int flag = value ? 1 : 0;
    m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvVideoEngine::setNumber(const char *name, double value)
{
    if (m_mpv)
        m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvVideoEngine::setText(const char *name, const char *value)
{
    if (m_mpv)
        m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_STRING, &value);
}

std::uint64_t MpvVideoEngine::expectReply(ReplyHandler handler)
{
    const std::uint64_t id = m_nextReplyId++;
    m_replies.emplace(id, std::move(handler));
    return id;
}

// Called on mpv's threads: only queue one call to the GUI thread.
void MpvVideoEngine::postDrain()
{
    if (!m_drainPosted.exchange(true))
        QMetaObject::invokeMethod(this, &MpvVideoEngine::drainEvents, Qt::QueuedConnection);
}

// Called on mpv's threads: only queue one call to the GUI thread.
void MpvVideoEngine::postRender()
{
    if (!m_renderPosted.exchange(true))
        QMetaObject::invokeMethod(this, &MpvVideoEngine::renderWhenDue, Qt::QueuedConnection);
}

void MpvVideoEngine::drainEvents()
{
    m_drainPosted = false;
    bool snapshotChanged = false;
    while (m_mpv) {
        const mpv_event *event = m_api->waitEvent(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        snapshotChanged |= handleEvent(*event);
    }
    snapshotChanged |= judgeEnding();
    // Last, because a listener may dispose or even delete the engine.
    if (snapshotChanged)
        emit changed();
}

bool MpvVideoEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        return handlePropertyChange(event.reply_userdata, *static_cast<const mpv_event_property *>(event.data));
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        m_errorLog.record(message->level, message->prefix, message->text);
        qCWarning(lcMpv).noquote() << message->prefix << message->level
                                   << MpvErrorLog::withoutAddresses(QString::fromUtf8(message->text).trimmed());
        return false;
    }
    case MPV_EVENT_FILE_LOADED: {
        m_loaded = true;
        char *videoTrack = m_api->getPropertyString(m_mpv, "vid");
        m_hasVideo = videoTrack && std::strcmp(videoTrack, "no") != 0;
        m_api->free(videoTrack);
        settleLoad(std::nullopt);
        return true;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            m_endFileError = end->error;
        return false;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        const auto handler = m_replies.find(event.reply_userdata);
        if (handler == m_replies.end())
            return false;
        const ReplyHandler answer = std::move(handler->second);
        m_replies.erase(handler);
        const mpv_node *result = event.event_id == MPV_EVENT_COMMAND_REPLY
                                     ? &static_cast<const mpv_event_command *>(event.data)->result
                                     : nullptr;
        answer(event.error, result);
        return false;
    }
    default:
        return false;
    }
}

bool MpvVideoEngine::handlePropertyChange(std::uint64_t property, const mpv_event_property &value)
{
    // MPV_FORMAT_NONE means the property has no value now, for example before loading.
    const bool known = value.format != MPV_FORMAT_NONE;
    const double number = known && value.format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(value.data) : 0.0;
    const bool flag = known && value.format == MPV_FORMAT_FLAG && *static_cast<int *>(value.data) != 0;
    const qint64 integer = known && value.format == MPV_FORMAT_INT64 ? *static_cast<qint64 *>(value.data) : 0;
    switch (property) {
    case TimePos:
        m_position = millisecondsOf(std::max(number, 0.0));
        return true;
    case Duration:
        m_duration = millisecondsOf(std::max(number, 0.0));
        settleLoad(std::nullopt);
        return true;
    case Pause:
        m_paused = flag;
        return true;
    case PausedForCache:
        m_pausedForCache = flag;
        return true;
    case Seeking:
        m_seeking = flag;
        return true;
    case Speed:
        if (known)
            m_speed = number;
        return true;
    case VideoWidth:
        m_videoSize.setWidth(int(integer));
        settleLoad(std::nullopt);
        return true;
    case VideoHeight:
        m_videoSize.setHeight(int(integer));
        settleLoad(std::nullopt);
        return true;
    case EofReached:
        m_endReached = flag;
        m_endReachedChanged = true;
        return true;
    default:
        return false;
    }
}

// mpv hands out its queued events before the log lines written meanwhile, so the lines that
// explain an end of file ("HTTP error 403") may come later in the same batch. An ending is
// therefore judged only once the whole batch has been read.
bool MpvVideoEngine::judgeEnding()
{
    bool changed = false;
    if (const std::optional<int> status = std::exchange(m_endFileError, std::nullopt)) {
        failLoading(*status);
        changed = true;
    }
    if (std::exchange(m_endReachedChanged, false))
        checkEarlyEnd();
    return changed;
}

void MpvVideoEngine::failLoading(int status)
{
    const QString failure = m_errorLog.describe(QString::fromUtf8(m_api->errorString(status)));
    m_loaded = false;
    m_error = failure;
    settleLoad(failure);
}

// A broken-off stream does not always end with an error: HTTP readers and the HLS demuxer
// log the failure and report an early end of file. Ending well before the duration with
// complaints logged counts as a failure, so that an expired address is not taken for the
// end of the lesson.
void MpvVideoEngine::checkEarlyEnd()
{
    if (!m_endReached || !m_initialized || m_errorLog.isEmpty()
        || m_position + earlyEndMargin >= m_duration)
        return;
    m_error = m_errorLog.describe(QStringLiteral("the stream ended early"));
}

// Loading is settled once: ready when the duration and the picture size are known and the
// first picture has arrived (or the file has no picture), failed when mpv ends the file with an error first.
void MpvVideoEngine::settleLoad(const LoadOutcome &outcome)
{
    if (!m_load || m_load->future().isFinished())
        return;
    if (!outcome) {
        // Waiting for the first picture to reach the renderer, too, lets a frame grab right
        // after initialize() find a picture.
        const bool pictureKnown = !m_hasVideo || (m_videoSize.width() > 0 && m_videoSize.height() > 0 && m_pictureArrived);
        if (!m_loaded || m_duration.count() <= 0 || !pictureKnown)
            return;
        m_initialized = true;
    }
    m_load->addResult(outcome);
    m_load->finish();
}

void MpvVideoEngine::renderWhenDue()
{
    m_renderPosted = false;
    if (!m_render || !(m_api->renderContextUpdate(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    const bool firstPicture = !m_pictureArrived;
    m_pictureArrived = true;
    if (firstPicture)
        settleLoad(std::nullopt);
    renderFrame();
    if (firstPicture && m_initialized)
        emit changed();
}

void MpvVideoEngine::renderFrame()
{
    int noWait = 0;
    if (m_frameSize.isEmpty()) {
        // Nobody shows the picture: let mpv count it as drawn so that playback goes on.
        int skip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        m_api->renderContextRender(m_render, params);
        return;
    }
    // Reuse the buffer unless a view still holds the previous picture.
    if (m_frame.size() != m_frameSize || !m_frame.isDetached())
        m_frame = alignedFrame(m_frameSize);
    if (m_frame.isNull())
        return;
    int size[2] = {m_frameSize.width(), m_frameSize.height()};
    size_t stride = size_t(m_frame.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (m_api->renderContextRender(m_render, params) >= 0)
        emit frameReady();
}
