#include "playback/player_engine_controller.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "core/clipboard.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "core/next_signal.h"
#include "core/time_code.h"
#include "core/time_limit.h"
#include "host/device_channel.h"
#include "core/app_version.h"
#include "playback/playback_diagnostics.h"
#include "playback/playback_failure.h"
#include "playback/playback_source.h"
#include "playback/rate_label.h"
#include "playback/subtitle_parser.h"
#include "security/security_guard.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlayback, "veltrano.playback")

using std::chrono::milliseconds;

namespace {

constexpr qint64 settleNearMs = 1800;
constexpr qint64 settleMovingMs = 5000;
constexpr qint64 settleMovedMs = 20;

QCoro::Task<> changeOf(QPointer<VideoEngine> instance)
{
    if (instance)
        co_await nextSignal(instance.data(), &VideoEngine::changed);
}

// Keeping the screen on is a convenience; a host that cannot do it changes nothing.
QCoro::Task<> keepScreenOn(DeviceChannel &device, bool enabled)
{
    try {
        co_await device.setKeepScreenOn(enabled);
    } catch (...) {
    }
}

bool completedAt(qint64 positionMs, qint64 durationMs)
{
    return durationMs > 0 && double(positionMs) / double(durationMs) >= ProgressRecorder::completionFraction;
}

double clampedFraction(qint64 part, qint64 whole)
{
    return whole > 0 ? std::clamp(double(part) / double(whole), 0.0, 1.0) : 0.0;
}

// The lesson that stands in for a course whose bundle lists no lessons: it plays the course's
// first-lesson addresses without authorisation.
LessonRecord placeholderLesson(const CourseRecord &course)
{
    LessonRecord lesson;
    lesson.title = QString(course.currentLessonText).remove(QStringLiteral("当前课节："));
    lesson.published = true;
    lesson.durationText.clear();
    lesson.playUrl = course.firstLessonPlayUrl;
    lesson.streamUrl = course.firstLessonStreamUrl;
    return lesson;
}

// The lesson to continue: the requested one when it is published, else the most recently
// studied unfinished one, else the first published one.
int initialLessonIndex(const QList<LessonRecord> &lessons, const QString &initialLessonId)
{
    if (!initialLessonId.isEmpty()) {
        for (int i = 0; i < lessons.size(); ++i) {
            if (lessons.at(i).lessonId == initialLessonId && lessons.at(i).published)
                return i;
        }
    }
    int resume = -1;
    for (int i = 0; i < lessons.size(); ++i) {
        const LessonRecord &lesson = lessons.at(i);
        if (!lesson.published || lesson.completed || lesson.savedPosition.count() <= 0)
            continue;
        if (resume < 0 || lesson.progressUpdatedAtMs >= lessons.at(resume).progressUpdatedAtMs)
            resume = i;
    }
    if (resume >= 0)
        return resume;
    const auto firstPublished = std::find_if(lessons.begin(), lessons.end(),
                                             [](const LessonRecord &l) { return l.published; });
    const int first = int(firstPublished - lessons.begin());
    return firstPublished != lessons.end() && first > 0 ? first : 0;
}

} // namespace

PlayerEngineController::PlayerEngineController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
}

PlayerEngineController::~PlayerEngineController()
{
    // The engines are children and die after this object's members; their destroyed
    // notifications must not reach the release set any more.
    for (VideoEngine *engine : findChildren<VideoEngine *>(Qt::FindDirectChildrenOnly))
        disconnect(engine, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------------------
// Opening and closing the page

void PlayerEngineController::open(const CourseRecord &course, const QString &initialLessonId,
                                  milliseconds initialPosition)
{
    m_phoneAtOpen = m_deps.backend.session().phone;
    m_recorder = std::make_unique<ProgressRecorder>(
        ProgressRecorder::Account{m_phoneAtOpen, m_deps.account.deviceId()},
        ProgressRecorder::Course{course.courseId, course.classId},
        static_cast<ProgressRecorder::Page &>(*this),
        ProgressRecorder::Dependencies{m_deps.clock, m_deps.backend, m_deps.submitProgress,
                                       m_deps.catalogue, m_deps.classLearning, &m_deps.messages});

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &PlayerEngineController::onApplicationStateChanged);
    if (m_deps.guard)
        m_pauseHook = m_deps.guard->addRiskListener([this] { onPauseHook(); });
    if (m_deps.subscribeProgress) {
        m_progressSubscription = m_deps.subscribeProgress(this, [this](const Json &record) {
            m_recorder->onProgressSynchronised(record);
        });
    }
    QCoro::connect(keepScreenOn(m_deps.device, true), this, [] {});

    m_lessons = course.lessons.isEmpty() ? QList<LessonRecord>{placeholderLesson(course)}
                                         : course.lessons;
    m_lessonIndex = initialLessonIndex(m_lessons, initialLessonId);
    if (!initialLessonId.isEmpty() && m_lessons.at(m_lessonIndex).lessonId == initialLessonId
        && initialPosition.count() > 0)
        m_resumePosition = initialPosition;

    setEngine(createEngine(m_lessons.at(m_lessonIndex)));
    QCoro::connect(startPlayback(), this, [] {});
}

void PlayerEngineController::close()
{
    if (m_disposed)
        return;
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    if (m_deps.guard && m_pauseHook)
        m_deps.guard->removeRiskListener(m_pauseHook);
    m_pauseHook = 0;
    disconnect(m_progressSubscription);
    QCoro::connect(keepScreenOn(m_deps.device, false), this, [] {});
    m_disposed = true;
    ++m_loadToken;

    QPointer<VideoEngine> engine = m_engine;
    if (engine && engine->isInitialized()) {
        m_recorder->tickWatchClock(engine->isPlaying());
        engine->pause();
        const qint64 duration = engine->duration().count();
        const qint64 position = engine->position().count();
        if (duration > 0) {
            QCoro::connect(m_recorder->record(completedAt(position, duration), duration,
                                              m_lessonIndex, position),
                           this, [] {});
        }
    }
    QCoro::connect(releaseEngine(engine), this, [] {});
}

void PlayerEngineController::setShown(bool shown)
{
    m_shown = shown;
}

void PlayerEngineController::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (m_disposed)
        return;
    if (state == Qt::ApplicationActive) {
        QCoro::connect(keepScreenOn(m_deps.device, true), this, [] {});
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        QCoro::connect(keepScreenOn(m_deps.device, false), this, [] {});
        QCoro::connect(pauseAndRecord(), this, [] {});
    }
}

void PlayerEngineController::onPauseHook()
{
    if (m_ready && m_engine && m_engine->isInitialized() && m_engine->isPlaying())
        QCoro::connect(pauseAndRecord(), this, [] {});
}

// ---------------------------------------------------------------------------------------
// Current-load tests

bool PlayerEngineController::isCurrentLoad(qint64 token, int index) const
{
    return isShown() && token == m_loadToken && index == m_lessonIndex;
}

bool PlayerEngineController::isCurrentEngine(qint64 token, int index,
                                             const VideoEngine *instance) const
{
    return isCurrentLoad(token, index) && instance && instance == m_engine;
}

// ---------------------------------------------------------------------------------------
// Engines

VideoEngine *PlayerEngineController::createEngine(const LessonRecord &lesson,
                                                  const QString &urlOverride)
{
    const QString address = urlOverride.isEmpty() ? lesson.playUrl : urlOverride;
    m_sourceIsHls = isHlsAddress(address);
    VideoEngine *instance = m_deps.createEngine(QUrl(address)).release();
    instance->setParent(this);
    connect(instance, &VideoEngine::changed, this, [this, instance] { onEngineChanged(instance); });
    // The release set holds raw addresses; a freed one must not match a later instance.
    connect(instance, &QObject::destroyed, this, [this, instance] { m_releasing.remove(instance); });
    return instance;
}

void PlayerEngineController::setEngine(VideoEngine *instance)
{
    if (m_engine == instance)
        return;
    m_engine = instance;
    emit engineChanged();
}

QCoro::Task<> PlayerEngineController::releaseEngine(QPointer<VideoEngine> instance)
{
    if (!instance || m_releasing.contains(instance.data()))
        co_return;
    m_releasing.insert(instance.data());
    disconnect(instance, &VideoEngine::changed, this, nullptr);
    try {
        instance->setVolume(0);
    } catch (...) {
    }
    try {
        instance->pause();
    } catch (...) {
    }
    co_await m_deps.clock.sleep(releasePause);
    disposeAndDelete(instance);
}

// ---------------------------------------------------------------------------------------
// Starting a lesson

QCoro::Task<> PlayerEngineController::startPlayback(std::optional<qint64> token, bool allowBackup,
                                                    bool authorize)
{
    QPointer<PlayerEngineController> self(this);
    const qint64 load = token ? *token : ++m_loadToken;
    const int index = m_lessonIndex;
    QPointer<VideoEngine> engine = m_engine;

    if (authorize) {
        const bool authorized = co_await authorizePlayback(index, load, engine);
        if (!self || !authorized || !isCurrentLoad(load, index))
            co_return;
        engine = m_engine;
        co_await loadSubtitles(index, load);
        if (!self || !isCurrentEngine(load, index, engine))
            co_return;
    }

    QString failure;
    try {
        co_await prepareAndPlay(load, index, engine);
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self || failure.isNull())
        co_return;
    co_await recoverFromStartFailure(load, index, engine, allowBackup, failure);
}

QCoro::Task<> PlayerEngineController::prepareAndPlay(qint64 token, int index,
                                                     QPointer<VideoEngine> engine)
{
    QPointer<PlayerEngineController> self(this);
    if (!engine)
        throw VideoEngineError("no engine");
    co_await withTimeLimit(engine->initialize(), m_deps.clock, initializeLimit,
                           QStringLiteral("initialize"));
    if (!self || co_await releaseIfSuperseded(token, index, engine))
        co_return;

    engine->setLooping(false);
    engine->setVolume(0); // muted until positioned, so nothing is heard before the resume point
    co_await applyRate(engine);
    if (!self || co_await releaseIfSuperseded(token, index, engine))
        co_return;

    const qint64 resumeAt = resumePointFor(m_lessons.at(index), engine->duration().count());
    if (resumeAt > 0) {
        engine->seekTo(milliseconds(resumeAt));
        co_await applyRate(engine);
        if (!self || co_await releaseIfSuperseded(token, index, engine))
            co_return;
    }

    engine->play();
    if (co_await releaseIfSuperseded(token, index, engine))
        co_return;
    co_await waitUntilSettled(engine, resumeAt,
                              [&]() { return isCurrentEngine(token, index, engine); });
    if (!self || co_await releaseIfSuperseded(token, index, engine))
        co_return;

    applyVolume(engine);
    m_recorder->restartWatchClock(true);
    if (const auto error = engine->errorDescription())
        throw VideoEngineError(error->toStdString());

    m_resumePosition.reset();
    m_ready = true;
    m_playing = true;
    m_progressFraction = currentFraction();
    m_errorText.reset();
    m_updateDownloadUrl.clear();
    redraw();
}

QCoro::Task<bool> PlayerEngineController::releaseIfSuperseded(qint64 token, int index,
                                                              QPointer<VideoEngine> engine)
{
    if (isCurrentEngine(token, index, engine))
        co_return false;
    // A newer load took over; the engine this start prepared is held by nobody else now.
    co_await releaseEngine(engine);
    co_return true;
}

qint64 PlayerEngineController::resumePointFor(const LessonRecord &lesson, qint64 durationMs) const
{
    if (m_resumePosition && m_resumePosition->count() > 0 && m_resumePosition->count() < durationMs)
        return m_resumePosition->count();
    const qint64 saved = lesson.savedPosition.count();
    if (saved > 0 && durationMs - saved >= resumeEndMargin.count())
        return saved;
    return 0;
}

QCoro::Task<> PlayerEngineController::recoverFromStartFailure(qint64 token, int index,
                                                              QPointer<VideoEngine> engine,
                                                              bool allowBackup, QString failure)
{
    QPointer<PlayerEngineController> self(this);
    qCDebug(lcPlayback) << "playback start failed:" << classifyPlaybackFailure(failure);
    if (!isCurrentEngine(token, index, engine))
        co_return;

    if (allowBackup && !m_onBackupSource && !m_backupUrl.isEmpty()) {
        co_await releaseEngine(engine);
        if (!self || !isCurrentLoad(token, index))
            co_return;
        setEngine(createEngine(m_lessons.at(index), m_backupUrl));
        m_onBackupSource = true;
        redraw();
        co_await startPlayback(token, false, false);
        co_return;
    }
    if (!m_runtimeRetryUsed && isRetryablePlaybackFailure(failure)) {
        m_runtimeRetryUsed = true;
        co_await releaseEngine(engine);
        if (!self || !isCurrentLoad(token, index))
            co_return;
        setEngine(createEngine(m_lessons.at(index)));
        co_await startPlayback(token, false, true);
        co_return;
    }
    m_ready = false;
    m_playing = false;
    m_errorText = classifyPlaybackFailure(failure);
    redraw();
}

QCoro::Task<bool> PlayerEngineController::authorizePlayback(int index, qint64 token,
                                                            QPointer<VideoEngine> engineAtStart)
{
    QPointer<PlayerEngineController> self(this);
    const LessonRecord lesson = m_lessons.at(index);
    const QString phone = m_deps.backend.session().phone;
    if (phone.isEmpty() || lesson.lessonId.isEmpty())
        co_return true; // played from the lesson's own addresses

    if (isCurrentEngine(token, index, engineAtStart)) {
        m_authorizing = true;
        m_ready = false;
        m_playing = false;
        m_errorText.reset();
        m_updateDownloadUrl.clear();
        redraw();
    }

    const AccountSummary::Value &account = m_deps.account.value();
    Json answer;
    bool callFailed = false;
    try {
        answer = co_await m_deps.backend.call(
            QStringLiteral("authPlayback"),
            buildAuthRequest(phone, lesson.lessonId, account.deviceId, account.displayName));
    } catch (...) {
        callFailed = true;
    }
    if (!self || !isCurrentEngine(token, index, engineAtStart))
        co_return false;

    auto refuse = [this](const QString &text, const QString &downloadUrl) {
        m_authorizing = false;
        m_ready = false;
        m_playing = false;
        m_errorText = text;
        m_updateDownloadUrl = downloadUrl;
        redraw();
    };
    if (callFailed) {
        refuse(PlaybackAuthText::serviceUnavailable, {});
        co_return false;
    }
    m_lastAuthRequestId = textOf(answer, "requestId");
    if (!isTrue(answer, "success")) {
        refuse(authRefusalText(answer), authRefusalDownloadUrl(answer));
        co_return false;
    }
    const PlaybackSource source = PlaybackSource::fromAnswer(answer);
    if (source.isDrmOnly()) {
        refuse(PlaybackAuthText::drmUnavailable, {});
        co_return false;
    }
    // A refusal keeps the backup of the earlier authorisation; only a playable answer sets it.
    if (!source.hasPlayableAddress()) {
        refuse(PlaybackAuthText::notPublished, {});
        co_return false;
    }
    m_backupUrl = source.backupUrl;

    LessonRecord::Changes changes;
    changes.playUrl = source.playUrl;
    changes.streamUrl = source.streamUrl;
    changes.subtitleUrl = source.subtitleUrl.isEmpty() ? lesson.subtitleUrl : source.subtitleUrl;
    m_lessons[index] = m_lessons.at(index).withChanges(changes);
    co_await releaseEngine(engineAtStart);
    if (!self || !isCurrentLoad(token, index) || m_engine != engineAtStart)
        co_return false;

    setEngine(createEngine(m_lessons.at(index)));
    m_playSessionId = source.playSessionId;
    m_authorizing = false;
    m_onBackupSource = false;
    m_errorText.reset();
    m_updateDownloadUrl.clear();
    redraw();
    co_return true;
}

QCoro::Task<> PlayerEngineController::loadSubtitles(int index, qint64 token)
{
    QPointer<PlayerEngineController> self(this);
    const QString address = m_lessons.at(index).subtitleUrl;
    QList<SubtitleCue> cues;
    QString status;
    if (!address.isEmpty()) {
        try {
            cues = co_await m_deps.fetchSubtitles(address);
            status = subtitleStatusText(cues.size());
        } catch (...) {
            status = subtitleLoadFailedText;
        }
    }
    if (!self || !isCurrentLoad(token, index))
        co_return;
    m_cues = std::move(cues);
    m_cueText.clear();
    m_subtitleStatus = status;
    redraw();
}

QCoro::Task<bool> PlayerEngineController::waitUntilSettled(QPointer<VideoEngine> instance,
                                                           qint64 targetMs,
                                                           std::function<bool()> stillWanted)
{
    QPointer<PlayerEngineController> self(this);
    const qint64 duration = instance ? instance->duration().count() : 0;
    if (duration <= 0)
        co_return false;
    const qint64 target = std::clamp<qint64>(targetMs, 0, duration);
    const qint64 deadline = m_deps.clock.nowMs() + settleLimit.count();
    qint64 previous = instance->position().count();
    while (m_deps.clock.nowMs() < deadline) {
        if (!self || !instance || !stillWanted() || !instance->isInitialized()
            || instance->errorDescription())
            co_return false;
        const qint64 position = instance->position().count();
        const qint64 miss = std::abs(position - target);
        if ((miss <= settleNearMs && !instance->isBuffering())
            || (position > previous + settleMovedMs && miss <= settleMovingMs))
            co_return true;
        co_await nextChangeOf(instance, settlePoll);
        previous = position;
    }
    co_return false;
}

// The settle checks run on every change the engine reports, and at the latest after `limit`:
// a seek that lands quickly is noticed at once instead of at the next poll.
QCoro::Task<> PlayerEngineController::nextChangeOf(QPointer<VideoEngine> instance,
                                                   milliseconds limit)
{
    try {
        co_await withTimeLimit(changeOf(instance), m_deps.clock, limit, QStringLiteral("settle poll"));
    } catch (const TimeLimitExceeded &) {
    }
}

QCoro::Task<> PlayerEngineController::applyRate(QPointer<VideoEngine> instance)
{
    QPointer<PlayerEngineController> self(this);
    const double rate = rateFromLabel(m_rateLabel);
    bool refused = false;
    try {
        co_await instance->setPlaybackSpeed(rate);
    } catch (const VideoEngineError &) {
        if (rate == 1.0)
            throw;
        refused = true;
    }
    if (!refused || !self || !instance)
        co_return;
    co_await instance->setPlaybackSpeed(1.0);
    if (self && isShown() && instance == m_engine) {
        m_rateLabel = rateLabelOf(1.0);
        m_deps.messages.show(rateFallbackText);
        redraw();
    }
}

void PlayerEngineController::applyVolume(VideoEngine *instance)
{
    if (!m_disposed && instance && instance == m_engine && !m_releasing.contains(instance)
        && instance->isInitialized())
        instance->setVolume(std::clamp(m_volume, 0.0, 1.0));
}

// ---------------------------------------------------------------------------------------
// The engine listener

void PlayerEngineController::onEngineChanged(VideoEngine *instance)
{
    if (!isShown() || instance != m_engine)
        return;
    if (m_ready && instance->errorDescription()) {
        handleRuntimeFailure(instance);
        return;
    }
    // Until the start has positioned the engine, its positions are not the student's: a
    // report of the 0 it starts from would overwrite the saved position it resumes at.
    const qint64 duration = instance->duration().count();
    if (!m_ready || instance->errorDescription() || !instance->isInitialized() || duration <= 0)
        return;

    const qint64 position = instance->position().count();
    const qint64 now = m_deps.clock.nowMs();
    const bool enginePlaying = instance->isPlaying();
    m_recorder->tickWatchClock(enginePlaying && !instance->isBuffering() && !m_seeking);
    if (m_seeking)
        return;

    const bool positionPart = now - m_lastUiUpdateMs >= positionRedrawMs || !enginePlaying;
    const QString rateLabel = rateLabelOf(instance->playbackSpeed());
    const QString cue = m_subtitlesOn && m_ready ? cueTextAt(m_cues, milliseconds(position))
                                                 : QString();
    if (positionPart)
        m_progressFraction = clampedFraction(position, duration);
    if (positionPart || enginePlaying != m_playing || rateLabel != m_rateLabel || cue != m_cueText) {
        m_lastUiUpdateMs = now;
        m_playing = enginePlaying;
        m_rateLabel = rateLabel;
        m_cueText = cue;
        redraw();
    }
    m_recorder->onEnginePosition(duration, position, clampedFraction(position, duration));
}

void PlayerEngineController::handleRuntimeFailure(VideoEngine *instance)
{
    const QString failure =
        instance->errorDescription().value_or(QStringLiteral("Playback runtime failure"));
    m_recorder->tickWatchClock(false);
    m_ready = false;
    m_playing = false;
    m_errorText = classifyPlaybackFailure(failure);
    redraw();
    try {
        instance->pause();
    } catch (...) {
    }
    if (instance->position().count() > 0)
        m_resumePosition = instance->position();

    if (!m_onBackupSource && !m_backupUrl.isEmpty()
        && hasPlaybackFailureCode(*m_errorText, PlaybackFailureCode::format)) {
        QCoro::connect(switchToBackup(instance), this, [] {});
        return;
    }
    if (!m_runtimeRetryUsed && isRetryablePlaybackFailure(failure)) {
        m_runtimeRetryUsed = true;
        QCoro::connect(startPlayback(std::nullopt, false, true), this, [] {});
    }
}

QCoro::Task<> PlayerEngineController::switchToBackup(QPointer<VideoEngine> failed)
{
    QPointer<PlayerEngineController> self(this);
    const qint64 token = ++m_loadToken;
    m_onBackupSource = true;
    co_await releaseEngine(failed);
    if (!self || !isCurrentLoad(token, m_lessonIndex))
        co_return;
    setEngine(createEngine(m_lessons.at(m_lessonIndex), m_backupUrl));
    co_await startPlayback(token, false, false);
}

// ---------------------------------------------------------------------------------------
// Commands

QCoro::Task<> PlayerEngineController::selectLesson(int index)
{
    QPointer<PlayerEngineController> self(this);
    if (index == m_lessonIndex || index < 0 || index >= m_lessons.size())
        co_return;
    if (!m_lessons.at(index).published) {
        m_ready = false;
        m_playing = false;
        m_errorText = unpublishedLessonText;
        redraw();
        co_return;
    }

    const qint64 token = ++m_loadToken;
    clearSeekState();
    QPointer<VideoEngine> old = m_engine;
    if (old) {
        try {
            old->setVolume(0);
        } catch (...) {
        }
    }
    co_await pauseAndRecord();
    if (!self)
        co_return;
    co_await releaseEngine(old);
    if (!self || m_disposed || token != m_loadToken)
        co_return;

    m_lessonIndex = index;
    setEngine(createEngine(m_lessons.at(index)));
    m_resumePosition.reset();
    m_runtimeRetryUsed = false;
    m_lastUiUpdateMs = 0;
    m_progressFraction = 0;
    m_playing = false;
    m_ready = false;
    m_errorText.reset();
    m_cues.clear();
    m_cueText.clear();
    m_subtitleStatus.clear();
    m_onBackupSource = false;
    // A backup address belongs to the lesson it was authorised for.
    m_backupUrl.clear();
    m_playSessionId.clear();
    m_recorder->resetWatchClock();
    redraw();
    co_await startPlayback(token);
}

QCoro::Task<> PlayerEngineController::togglePlay()
{
    QPointer<PlayerEngineController> self(this);
    QPointer<VideoEngine> engine = m_engine;
    if (!m_ready || !engine)
        co_return;
    if (!engine->isPlaying()) {
        co_await applyRate(engine);
        if (!self || !engine)
            co_return;
        engine->play();
        if (engine == m_engine) {
            applyVolume(engine);
            m_recorder->restartWatchClock(true);
        }
        co_return;
    }
    engine->pause();
    if (isShown() && engine == m_engine) {
        m_playing = false;
        redraw();
    }
    co_await recordNow(m_lessonIndex, engine);
}

QCoro::Task<QString> PlayerEngineController::setRate(double rate)
{
    QPointer<PlayerEngineController> self(this);
    QPointer<VideoEngine> engine = m_engine;
    if (engine && engine->isInitialized()) {
        co_await engine->setPlaybackSpeed(rate);
        if (!self)
            co_return QString();
        m_rateLabel = rateLabelOf(engine ? engine->playbackSpeed() : rate);
    } else {
        m_rateLabel = rateLabelOf(rate);
    }
    redraw();
    co_return m_rateLabel;
}

QCoro::Task<> PlayerEngineController::pauseAndRecord()
{
    QPointer<PlayerEngineController> self(this);
    QPointer<VideoEngine> engine = m_engine;
    if (!engine || !engine->isInitialized())
        co_return;
    const qint64 duration = engine->duration().count();
    const qint64 position = engine->position().count();
    m_recorder->tickWatchClock(engine->isPlaying());
    try {
        engine->setVolume(0);
        engine->pause();
    } catch (...) {
    }
    if (duration > 0)
        co_await m_recorder->record(completedAt(position, duration), duration, m_lessonIndex, position);
    if (self && !m_disposed && engine && engine == m_engine) {
        m_playing = false;
        redraw();
    }
}

QCoro::Task<> PlayerEngineController::recordNow(int lessonIndex, QPointer<VideoEngine> instance)
{
    if (!instance)
        instance = m_engine;
    if (!instance || !instance->isInitialized())
        co_return;
    m_recorder->tickWatchClock(instance->isPlaying());
    const qint64 duration = instance->duration().count();
    const qint64 position = instance->position().count();
    if (duration > 0)
        co_await m_recorder->record(completedAt(position, duration), duration, lessonIndex, position);
}

QCoro::Task<> PlayerEngineController::leavePage()
{
    QPointer<PlayerEngineController> self(this);
    if (m_leaving || m_disposed)
        co_return;
    m_leaving = true;
    ++m_loadToken;
    m_pendingSeekTarget.reset();
    m_recordAfterSeek = false;
    QPointer<VideoEngine> engine = m_engine;
    if (engine) {
        m_recorder->tickWatchClock(engine->isPlaying());
        try {
            engine->setVolume(0);
            engine->pause();
        } catch (...) {
        }
    }
    if (isShown()) {
        m_playing = false;
        redraw();
    }
    co_await recordNow(m_lessonIndex, engine);
    if (!self)
        co_return;
    co_await releaseEngine(engine);
    if (self && isShown())
        emit closeRequested();
}

void PlayerEngineController::retry()
{
    if (m_authorizing)
        return;
    if (m_engine && m_engine->position().count() > 0)
        m_resumePosition = m_engine->position();
    m_runtimeRetryUsed = false;
    QCoro::connect(startPlayback(), this, [] {});
}

QCoro::Task<> PlayerEngineController::openUpdateDownload()
{
    QPointer<PlayerEngineController> self(this);
    const QString address = m_updateDownloadUrl;
    if (address.isEmpty())
        co_return;
    const bool opened = co_await m_deps.device.openUrl(address);
    if (!opened && self && isShown()) {
        m_deps.clipboard.setText(address);
        m_deps.messages.show(PlaybackAuthText::downloadLinkCopied);
    }
}

QCoro::Task<> PlayerEngineController::copyPlaybackDiagnostics()
{
    QPointer<PlayerEngineController> self(this);
    const QString engineError =
        m_engine ? m_engine->errorDescription().value_or(QString()) : QString();
    const QString text = playbackDiagnosticsText(
        currentVersion, m_lessons.value(m_lessonIndex).lessonId, m_lastAuthRequestId,
        std::chrono::system_clock::time_point(milliseconds(m_deps.clock.nowMs())),
        diagnosticsStateSource(errorText(), engineError));
    m_deps.clipboard.setText(text);
    if (self && isShown())
        m_deps.messages.show(diagnosticsCopiedText);
    co_return;
}

void PlayerEngineController::requestTogglePlay()
{
    QCoro::connect(togglePlay(), this, [] {});
}

void PlayerEngineController::requestSeekBy(double seconds)
{
    QCoro::connect(seekBySeconds(seconds), this, [] {});
}

void PlayerEngineController::requestLeave()
{
    QCoro::connect(leavePage(), this, [] {});
}

void PlayerEngineController::requestCopyDiagnostics()
{
    QCoro::connect(copyPlaybackDiagnostics(), this, [] {});
}

void PlayerEngineController::requestOpenUpdateDownload()
{
    QCoro::connect(openUpdateDownload(), this, [] {});
}

void PlayerEngineController::chooseRate(double rate)
{
    QCoro::connect(applyChosenRate(rate), this, [] {});
}

QCoro::Task<> PlayerEngineController::applyChosenRate(double rate)
{
    QPointer<PlayerEngineController> self(this);
    bool refused = false;
    try {
        co_await setRate(rate);
    } catch (const VideoEngineError &) {
        refused = true;
    }
    if (refused && self && isShown())
        m_deps.messages.show(rateRefusedText);
}

QString PlayerEngineController::positionText() const
{
    if (!m_ready || !m_engine)
        return timeCode(milliseconds(0));
    return timeCode(m_engine->position());
}

QString PlayerEngineController::durationText() const
{
    if (hasDuration())
        return timeCode(m_engine->duration());
    return m_lessons.value(m_lessonIndex).durationText;
}

QString PlayerEngineController::timeLabel() const
{
    const QString duration = durationText();
    return positionText() + QStringLiteral(" / ")
        + (duration.isEmpty() ? QStringLiteral("--:--") : duration);
}

QVariantList PlayerEngineController::rateChoices()
{
    static constexpr double rates[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0};
    QVariantList choices;
    for (const double rate : rates) {
        choices.append(QVariantMap{{QStringLiteral("rate"), rate},
                                   {QStringLiteral("label"), rateLabelOf(rate)}});
    }
    return choices;
}

bool PlayerEngineController::hasDuration() const
{
    return m_engine && m_engine->isInitialized() && m_engine->duration().count() > 0;
}

void PlayerEngineController::setSubtitlesOn(bool on)
{
    if (m_subtitlesOn == on)
        return;
    m_subtitlesOn = on;
    m_cueText = shownCueText();
    redraw();
}

// ---------------------------------------------------------------------------------------
// Seeking

QCoro::Task<> PlayerEngineController::seekTo(milliseconds target, bool recordAfter, bool debounce,
                                             std::optional<bool> resumeAfter)
{
    if (!m_ready || !m_engine || !m_engine->isInitialized())
        co_return;
    const qint64 duration = m_engine->duration().count();
    m_pendingSeekTarget = milliseconds(std::clamp<qint64>(target.count(), 0, std::max<qint64>(duration, 0)));
    m_recordAfterSeek = m_recordAfterSeek || recordAfter;
    m_debounceNextSeek = m_debounceNextSeek && debounce;
    if (resumeAfter)
        m_resumeAfterSeek = resumeAfter;
    if (m_seekLoopRunning)
        co_return; // the running loop takes the request
    co_await runSeekLoop();
}

QCoro::Task<> PlayerEngineController::runSeekLoop()
{
    QPointer<PlayerEngineController> self(this);
    m_seekLoopRunning = true;
    m_seeking = true;
    const qint64 token = m_loadToken;
    const int index = m_lessonIndex;
    QPointer<VideoEngine> engine = m_engine;
    bool wantPlaying = m_resumeAfterSeek.value_or(engine->isPlaying());
    m_resumeAfterSeek.reset();
    auto current = [&]() -> bool { return self && isCurrentEngine(token, index, engine); };

    QString failure;
    try {
        engine->setVolume(0);
        if (engine->isPlaying())
            engine->pause();
        while (m_pendingSeekTarget && current()) {
            if (m_resumeAfterSeek) {
                wantPlaying = *m_resumeAfterSeek;
                m_resumeAfterSeek.reset();
            }
            const bool debounce = m_debounceNextSeek;
            m_debounceNextSeek = true;
            if (debounce) {
                co_await m_deps.clock.sleep(seekDebounce);
                if (!current() || !m_pendingSeekTarget)
                    break;
            }
            const milliseconds target = *m_pendingSeekTarget;
            m_pendingSeekTarget.reset();
            engine->seekTo(target);
            if (wantPlaying && !engine->isPlaying())
                engine->play();
            co_await waitUntilSettled(engine, target.count(), [&]() {
                return isCurrentEngine(token, index, engine) && !m_pendingSeekTarget;
            });
            if (!current())
                break;
            if (m_pendingSeekTarget) {
                if (engine->isPlaying())
                    engine->pause();
                continue;
            }
            co_await applyRate(engine);
            if (!current())
                break;
            if (!wantPlaying && engine->isPlaying())
                engine->pause();
            if (wantPlaying && !engine->isPlaying())
                engine->play();
            if (!m_pendingSeekTarget) {
                applyVolume(engine);
                m_recorder->restartWatchClock(wantPlaying);
            } else {
                engine->setVolume(0);
                if (engine->isPlaying())
                    engine->pause();
            }
        }
        if (self && m_recordAfterSeek) {
            m_recordAfterSeek = false;
            if (current())
                co_await recordNow(index, engine);
        }
    } catch (const std::exception &error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        qCDebug(lcPlayback) << "Seek recovery failed: " << classifyPlaybackFailure(failure);
        if (current()) {
            try {
                co_await applyRate(engine);
            } catch (...) {
            }
            applyVolume(engine);
            if (wantPlaying && engine && !engine->isPlaying())
                engine->play();
        }
    }
    if (!self)
        co_return;

    const std::optional<milliseconds> stillPending = m_pendingSeekTarget;
    const std::optional<bool> pendingResume = m_resumeAfterSeek;
    m_seekLoopRunning = false;
    m_seeking = false;
    m_debounceNextSeek = true;
    m_resumeAfterSeek.reset();
    if (current() && engine->isInitialized() && engine->duration().count() > 0) {
        m_progressFraction = clampedFraction(engine->position().count(), engine->duration().count());
        m_lastUiUpdateMs = m_deps.clock.nowMs();
        m_playing = engine->isPlaying();
        redraw();
    }
    if (stillPending && current())
        co_await seekTo(*stillPending, m_recordAfterSeek, true, pendingResume);
}

QCoro::Task<> PlayerEngineController::seekBySeconds(double seconds)
{
    if (!m_ready || !m_engine)
        co_return;
    const qint64 duration = m_engine->duration().count();
    if (duration <= 0)
        co_return;
    const qint64 base = m_pendingSeekTarget ? m_pendingSeekTarget->count()
                                            : m_engine->position().count();
    const qint64 target = std::clamp<qint64>(base + qint64(std::llround(seconds * 1000)), 0, duration);
    co_await seekTo(milliseconds(target));
}

void PlayerEngineController::beginDrag()
{
    if (!m_ready || !m_engine || m_engine->duration().count() <= 0 || m_dragging)
        return;
    m_dragging = true;
    m_playingBeforeDrag = m_engine->isPlaying();
    m_seeking = true;
    redraw();
}

std::optional<qint64> PlayerEngineController::dragTargetMs(double fraction) const
{
    if (!m_ready || !m_engine || m_engine->duration().count() <= 0)
        return std::nullopt;
    return std::llround(double(m_engine->duration().count()) * std::clamp(fraction, 0.0, 1.0));
}

void PlayerEngineController::updateDrag(double fraction)
{
    const std::optional<qint64> target = dragTargetMs(fraction);
    if (!target)
        return;
    if (!m_dragging)
        beginDrag();
    m_progressFraction = double(*target) / double(m_engine->duration().count());
    redraw();
}

void PlayerEngineController::endDrag(double fraction)
{
    const std::optional<qint64> target = dragTargetMs(fraction);
    if (!target)
        return;
    if (!m_dragging)
        beginDrag();
    m_dragging = false;
    QCoro::connect(seekTo(milliseconds(*target), true, false, m_playingBeforeDrag), this, [] {});
}

void PlayerEngineController::clearSeekState()
{
    m_pendingSeekTarget.reset();
    m_recordAfterSeek = false;
    m_debounceNextSeek = true;
    m_seeking = false;
    m_dragging = false;
    m_playingBeforeDrag = false;
}

// ---------------------------------------------------------------------------------------
// State read by the page

void PlayerEngineController::replaceLesson(int index, const LessonRecord &lesson)
{
    if (index < 0 || index >= m_lessons.size())
        return;
    m_lessons[index] = lesson;
    redraw();
}

bool PlayerEngineController::isPlaying() const
{
    return m_engine && m_engine->isPlaying();
}

QString PlayerEngineController::sourceStatusLabel() const
{
    const LessonRecord &lesson = m_lessons.value(m_lessonIndex);
    return ::sourceStatusLabel({m_authorizing, m_errorText.has_value(), m_onBackupSource,
                                m_sourceIsHls, m_playSessionId, lesson.streamUrl, lesson.playUrl});
}

QString PlayerEngineController::shownCueText() const
{
    if (!m_subtitlesOn || !m_ready || !m_engine)
        return {};
    return cueTextAt(m_cues, m_engine->position());
}

double PlayerEngineController::currentFraction() const
{
    const qint64 duration = m_engine ? m_engine->duration().count() : 0;
    if (duration >= 1)
        return clampedFraction(m_engine->position().count(), duration);
    const LessonRecord &lesson = m_lessons.value(m_lessonIndex);
    if (lesson.savedDuration.count() < 1)
        return 0;
    return clampedFraction(lesson.savedPosition.count(), lesson.savedDuration.count());
}

void PlayerEngineController::redraw()
{
    ++m_repaintTick;
    emit stateChanged();
}
