#include "playback/player_engine_controller.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/transport_failure.h"
#include "core/app_version.h"
#include "core/clipboard.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "core/time_code.h"
#include "core/time_limit.h"
#include "host/device_channel.h"
#include "playback/engine_settle.h"
#include "playback/playback_diagnostics.h"
#include "playback/playback_failure.h"
#include "playback/playback_logging.h"
#include "playback/playback_source.h"
#include "playback/rate_label.h"
#include "security/security_guard.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

namespace {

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
    , m_seek(static_cast<SeekControl::Player &>(*this), m_deps.clock, m_deps.policy, this)
    , m_rate(this)
    , m_subtitles(m_deps.fetchSubtitles, this)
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
    m_recorder = std::make_unique<ProgressRecorder>(
        ProgressRecorder::Account{m_deps.backend.session().phone, m_deps.account.deviceId()},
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
    QCoro::connect(m_deps.device.setKeepScreenOn(true), this, [] {});

    m_lessons = course.lessons.isEmpty() ? QList<LessonRecord>{placeholderLesson(course)}
                                         : course.lessons;
    m_lessonIndex = initialLessonIndex(m_lessons, initialLessonId);
    if (!initialLessonId.isEmpty() && m_lessons.at(m_lessonIndex).lessonId == initialLessonId
        && initialPosition.count() > 0)
        m_resumePosition = initialPosition;
    emit lessonChanged();

    setEngine(createEngine(m_lessons.at(m_lessonIndex)));
    // Until the engine knows the duration, the lesson's saved progress is where it stands.
    setProgressFraction(currentFraction());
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
    QCoro::connect(m_deps.device.setKeepScreenOn(false), this, [] {});
    m_disposed = true;
    ++m_loadToken;

    QPointer<VideoEngine> engine = m_engine;
    if (engine && engine->isInitialized())
        QCoro::connect(pauseAndRecordOf(engine), this, [] {});
    QCoro::connect(releaseEngine(engine), this, [] {});
}

void PlayerEngineController::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (m_disposed)
        return;
    if (state == Qt::ApplicationActive) {
        QCoro::connect(m_deps.device.setKeepScreenOn(true), this, [] {});
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        QCoro::connect(m_deps.device.setKeepScreenOn(false), this, [] {});
        QCoro::connect(pauseAndRecord(), this, [] {});
    }
}

void PlayerEngineController::onPauseHook()
{
    if (m_ready && m_engine && m_engine->isInitialized() && m_playIntent.playing())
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
    emit positionChanged(); // a new instance knows no duration yet
}

QCoro::Task<> PlayerEngineController::releaseEngine(QPointer<VideoEngine> instance)
{
    if (!instance || m_releasing.contains(instance.data()))
        co_return;
    m_releasing.insert(instance.data());
    disconnect(instance, &VideoEngine::changed, this, nullptr);
    instance->setVolume(0);
    instance->pause();
    // The engines are children: the pause ends when this controller takes them with it.
    co_await m_deps.clock.sleep(releasePause, instance.data());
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
        const QString subtitleUrl = m_lessons.at(index).subtitleUrl;
        const std::function<bool()> stillCurrent = [this, load, index] { return isCurrentLoad(load, index); };
        co_await m_subtitles.load(subtitleUrl, stillCurrent);
        if (!self || !isCurrentEngine(load, index, engine))
            co_return;
    }

    // The engine's own failures and the start's time limit; anything else is a fault.
    QString failure;
    try {
        co_await prepareAndPlay(load, index, engine);
    } catch (const VideoEngineError &error) {
        failure = QString::fromStdString(error.what());
    } catch (const TimeLimitExceeded &error) {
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
    co_await waitUntilSettled(m_deps.clock, engine, resumeAt,
                              [&]() { return self && isCurrentEngine(token, index, engine); });
    if (!self || co_await releaseIfSuperseded(token, index, engine))
        co_return;

    applyVolume(engine);
    m_recorder->restartWatchClock(true);
    if (const auto error = engine->errorDescription())
        throw VideoEngineError(error->toStdString());

    m_resumePosition.reset();
    showReady();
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
    qCInfo(lcPlaybackStart) << "start failed:" << playbackFailureCode(failure);
    if (!isCurrentEngine(token, index, engine))
        co_return;

    if (allowBackup && !m_onBackupSource && !m_backupUrl.isEmpty()) {
        qCInfo(lcPlaybackStart) << "switching to the backup source";
        co_await releaseEngine(engine);
        if (!self || !isCurrentLoad(token, index))
            co_return;
        setEngine(createEngine(m_lessons.at(index), m_backupUrl));
        m_onBackupSource = true;
        emit statusChanged();
        co_await startPlayback(token, false, false);
        co_return;
    }
    if (!m_runtimeRetryUsed && isRetryablePlaybackFailure(failure)) {
        qCInfo(lcPlaybackStart) << "retrying with a fresh authorisation";
        m_runtimeRetryUsed = true;
        co_await releaseEngine(engine);
        if (!self || !isCurrentLoad(token, index))
            co_return;
        setEngine(createEngine(m_lessons.at(index)));
        co_await startPlayback(token, false, true);
        co_return;
    }
    showFailure(classifyPlaybackFailure(failure));
}

QCoro::Task<bool> PlayerEngineController::authorizePlayback(int index, qint64 token,
                                                            QPointer<VideoEngine> engineAtStart)
{
    QPointer<PlayerEngineController> self(this);
    const LessonRecord lesson = m_lessons.at(index);
    const QString phone = m_deps.backend.session().phone;
    if (phone.isEmpty() || lesson.lessonId.isEmpty())
        co_return true; // played from the lesson's own addresses

    if (isCurrentEngine(token, index, engineAtStart))
        showAuthorizing();

    const AccountSummary::Value &account = m_deps.account.value();
    const BackendResult answer = co_await m_deps.backend.call(
        QStringLiteral("authPlayback"),
        buildAuthRequest(phone, lesson.lessonId, account.deviceId, account.displayName));
    if (!self || !isCurrentEngine(token, index, engineAtStart))
        co_return false;

    m_lastAuthRequestId = textOf(answer, "requestId");
    if (isTransportFailure(answer)) {
        qCInfo(lcPlaybackStart) << "authorisation not answered:" << textOf(answer, "code");
        showFailure(PlaybackAuthText::serviceUnavailable);
        co_return false;
    }
    if (!isTrue(answer, "success")) {
        qCInfo(lcPlaybackStart) << "authorisation refused:" << textOf(answer, "code");
        showFailure(authRefusalText(answer), authRefusalDownloadUrl(answer));
        co_return false;
    }
    const PlaybackSource source = PlaybackSource::fromAnswer(answer);
    if (source.isDrmOnly()) {
        showFailure(PlaybackAuthText::drmUnavailable);
        co_return false;
    }
    // A refusal keeps the backup of the earlier authorisation; only a playable answer sets it.
    if (!source.hasPlayableAddress()) {
        showFailure(PlaybackAuthText::notPublished);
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
    emit statusChanged();
    emit lessonChanged();
    co_return true;
}

QCoro::Task<> PlayerEngineController::applyRate(QPointer<VideoEngine> instance)
{
    QPointer<PlayerEngineController> self(this);
    const double rate = m_rate.value();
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
        m_rate.setValue(1.0);
        m_deps.messages.show(rateFallbackText);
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
    m_recorder->tickWatchClock(enginePlaying && !instance->isBuffering() && !m_seek.seeking());
    if (m_seek.seeking())
        return;

    if (m_playIntent.onEngineReport(enginePlaying))
        emit statusChanged();
    m_rate.setValue(instance->playbackSpeed());
    m_subtitles.showAt(milliseconds(position));
    if (now - m_lastUiUpdateMs >= positionRedrawMs || !enginePlaying) {
        m_lastUiUpdateMs = now;
        setProgressFraction(clampedFraction(position, duration));
    }
    m_recorder->onEnginePosition(duration, position, clampedFraction(position, duration));
}

void PlayerEngineController::handleRuntimeFailure(VideoEngine *instance)
{
    const QString failure =
        instance->errorDescription().value_or(QStringLiteral("Playback runtime failure"));
    qCInfo(lcPlaybackStart) << "failed while playing:" << playbackFailureCode(failure);
    m_recorder->tickWatchClock(false);
    showFailure(classifyPlaybackFailure(failure));
    instance->pause();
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
    qCInfo(lcPlaybackStart) << "switching to the backup source";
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
        showFailure(unpublishedLessonText);
        co_return;
    }

    const qint64 token = ++m_loadToken;
    m_seek.clear();
    QPointer<VideoEngine> old = m_engine;
    co_await pauseAndRecord();
    if (!self)
        co_return;
    co_await releaseEngine(old);
    if (!self || m_disposed || token != m_loadToken)
        co_return;

    m_lessonIndex = index;
    emit lessonChanged();
    emit lessonSwitched();
    setEngine(createEngine(m_lessons.at(index)));
    m_resumePosition.reset();
    m_runtimeRetryUsed = false;
    m_lastUiUpdateMs = 0;
    m_ready = false;
    m_playIntent.decide(false);
    m_errorText.reset();
    m_onBackupSource = false;
    // A backup address belongs to the lesson it was authorised for.
    m_backupUrl.clear();
    m_playSessionId.clear();
    emit statusChanged();
    setProgressFraction(currentFraction());
    m_subtitles.clear();
    m_recorder->resetWatchClock();
    co_await startPlayback(token);
}

QCoro::Task<> PlayerEngineController::togglePlay()
{
    QPointer<PlayerEngineController> self(this);
    QPointer<VideoEngine> engine = m_engine;
    if (!m_ready || !engine)
        co_return;
    if (m_playIntent.playing()) {
        co_await pauseAndRecordOf(engine);
        co_return;
    }
    co_await applyRate(engine);
    if (!self || !engine)
        co_return;
    engine->play();
    if (engine == m_engine) {
        decidePlayState(true);
        applyVolume(engine);
        m_recorder->restartWatchClock(true);
    }
}

QCoro::Task<QString> PlayerEngineController::setRate(double rate)
{
    QPointer<PlayerEngineController> self(this);
    QPointer<VideoEngine> engine = m_engine;
    if (engine && engine->isInitialized()) {
        co_await engine->setPlaybackSpeed(rate);
        if (!self)
            co_return QString();
        // An engine released meanwhile (a lesson switch) no longer decides the rate.
        if (engine && engine == m_engine)
            m_rate.setValue(engine->playbackSpeed());
    } else {
        m_rate.setValue(rate);
    }
    co_return m_rate.label();
}

QCoro::Task<> PlayerEngineController::pauseAndRecord()
{
    if (m_engine && m_engine->isInitialized())
        co_await pauseAndRecordOf(m_engine);
}

QCoro::Task<> PlayerEngineController::pauseAndRecordOf(QPointer<VideoEngine> instance)
{
    if (!instance)
        co_return;
    const bool initialized = instance->isInitialized();
    const qint64 duration = instance->duration().count();
    const qint64 position = instance->position().count();
    m_recorder->tickWatchClock(instance->isPlaying());
    instance->setVolume(0);
    instance->pause();
    if (instance == m_engine)
        decidePlayState(false);
    if (initialized && duration > 0)
        co_await m_recorder->record(completedAt(position, duration), duration, m_lessonIndex, position);
}

QCoro::Task<> PlayerEngineController::recordNow(int lessonIndex, QPointer<VideoEngine> instance)
{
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
    m_seek.dropPending();
    QPointer<VideoEngine> engine = m_engine;
    co_await pauseAndRecordOf(engine);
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

void PlayerEngineController::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    emit volumeChanged();
    // A seek keeps the engine muted until it has settled and then applies the volume.
    if (m_ready && !m_seek.seeking())
        applyVolume(m_engine);
}

// ---------------------------------------------------------------------------------------
// Seeking (SeekControl::Player)

std::optional<SeekControl::Player::Load> PlayerEngineController::seekableLoad() const
{
    if (!m_ready || !m_engine || !m_engine->isInitialized())
        return std::nullopt;
    return Load{m_loadToken, m_lessonIndex, m_engine};
}

bool PlayerEngineController::isCurrent(const Load &load) const
{
    return isCurrentEngine(load.token, load.lessonIndex, load.engine);
}

void PlayerEngineController::resumedAfterSeek(bool playing)
{
    decidePlayState(playing);
    m_recorder->restartWatchClock(playing);
}

void PlayerEngineController::seekFinished(bool playing)
{
    m_lastUiUpdateMs = m_deps.clock.nowMs();
    setProgressFraction(clampedFraction(m_engine->position().count(), m_engine->duration().count()));
    decidePlayState(playing);
}

void PlayerEngineController::showDragPosition(milliseconds position)
{
    setProgressFraction(clampedFraction(position.count(), m_engine->duration().count()));
}

// ---------------------------------------------------------------------------------------
// State read by the page

void PlayerEngineController::showAuthorizing()
{
    m_authorizing = true;
    m_ready = false;
    m_playIntent.decide(false);
    m_errorText.reset();
    m_updateDownloadUrl.clear();
    emit statusChanged();
}

void PlayerEngineController::showReady()
{
    m_ready = true;
    m_playIntent.decide(true);
    m_errorText.reset();
    m_updateDownloadUrl.clear();
    emit statusChanged();
    setProgressFraction(currentFraction());
}

void PlayerEngineController::showFailure(const QString &text, const QString &downloadUrl)
{
    m_authorizing = false;
    m_ready = false;
    m_playIntent.decide(false);
    m_errorText = text;
    m_updateDownloadUrl = downloadUrl;
    emit statusChanged();
    m_subtitles.showAt(std::nullopt);
}

void PlayerEngineController::decidePlayState(bool playing)
{
    const bool changed = playing != m_playIntent.playing();
    m_playIntent.decide(playing);
    if (changed)
        emit statusChanged();
}

void PlayerEngineController::setProgressFraction(double fraction)
{
    m_progressFraction = fraction;
    emit positionChanged();
}

void PlayerEngineController::replaceLesson(int index, const LessonRecord &lesson)
{
    if (index < 0 || index >= m_lessons.size())
        return;
    m_lessons[index] = lesson;
    emit lessonChanged();
}

PlayerEngineController::Phase PlayerEngineController::phase() const
{
    if (m_errorText)
        return Phase::Failed;
    if (!m_ready)
        return Phase::Loading;
    return m_playIntent.playing() ? Phase::Playing : Phase::Paused;
}

QString PlayerEngineController::playPauseLabel() const
{
    return playing() ? QStringLiteral("暂停") : QStringLiteral("播放");
}

QString PlayerEngineController::sourceStatusLabel() const
{
    const LessonRecord &lesson = m_lessons.value(m_lessonIndex);
    return ::sourceStatusLabel({m_authorizing, m_errorText.has_value(), m_onBackupSource,
                                m_sourceIsHls, m_playSessionId, lesson.streamUrl, lesson.playUrl});
}

double PlayerEngineController::videoAspect() const
{
    const QSize size = m_engine && m_engine->isInitialized() ? m_engine->videoSize() : QSize();
    if (size.width() > 0 && size.height() > 0)
        return double(size.width()) / double(size.height());
    return 16.0 / 9.0;
}

bool PlayerEngineController::hasDuration() const
{
    return engineDurationMs() > 0;
}

qint64 PlayerEngineController::engineDurationMs() const
{
    if (!m_engine || !m_engine->isInitialized())
        return 0;
    return std::max<qint64>(m_engine->duration().count(), 0);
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
