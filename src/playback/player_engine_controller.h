#pragma once

#include "catalogue/course_record.h"
#include "catalogue/lesson_record.h"
#include "core/json.h"
#include "media/video_engine.h"
#include "playback/play_intent.h"
#include "playback/playback_rate.h"
#include "playback/seek_control.h"
#include "playback/subtitle_track.h"
#include "progress/progress_recorder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountSummary;
class BackendClient;
class CatalogueStore;
class ClassLearningHolder;
class Clipboard;
class Clock;
class DeviceChannel;
class MessageBar;
class PolicyHolder;
class SecurityGuard;

// The playback of one open lesson study page: the page's copy of the course's lessons, the
// current lesson and one engine instance at a time. Starts a lesson (authorisation,
// subtitles, preparation, resume point, rate, volume), recovers from failures (one switch to
// the backup source, one re-authorised retry), switches lessons, releases engines, feeds the
// progress recorder and copies the diagnostics. Seeking, the rate and the subtitles are
// sub-objects with one job each; control layers issue commands to the public operations.
//
// Asynchronous procedures overlap freely; each one re-checks after every wait that its load
// token, lesson and engine are still current and otherwise drops its work silently.
class PlayerEngineController : public QObject,
                               private ProgressRecorder::Page,
                               private SeekControl::Player
{
    Q_OBJECT
    Q_PROPERTY(VideoEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(SeekControl *seek READ seek CONSTANT)
    Q_PROPERTY(PlaybackRate *rate READ rate CONSTANT)
    Q_PROPERTY(SubtitleTrack *subtitles READ subtitles CONSTANT)

    Q_PROPERTY(int lessonIndex READ lessonIndex NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY lessonChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY statusChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY statusChanged)
    // "暂停" while playing, else "播放".
    Q_PROPERTY(QString playPauseLabel READ playPauseLabel NOTIFY statusChanged)
    Q_PROPERTY(bool authorizing READ authorizing NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY statusChanged)
    // The picture's width to height: the engine's once it knows the size, else 16:9.
    Q_PROPERTY(double videoAspect READ videoAspect NOTIFY statusChanged)
    Q_PROPERTY(QString updateDownloadUrl READ updateDownloadUrl NOTIFY statusChanged)
    Q_PROPERTY(QString sourceStatusLabel READ sourceStatusLabel NOTIFY statusChanged)

    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY positionChanged)
    // The position bar's value: progressFraction once the duration is known, else 0.
    Q_PROPERTY(double barFraction READ barFraction NOTIFY positionChanged)
    Q_PROPERTY(bool hasDuration READ hasDuration NOTIFY positionChanged)
    // The time labels: "00:00" while nothing plays; the lesson's own duration text until the
    // engine knows the duration.
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY positionChanged)
    // "position / duration", with "--:--" while no duration is known at all.
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY positionChanged)
    // The student's volume, 0..1.
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
public:
    // Where the lesson stands, as the page shows it.
    enum class Phase {
        Loading, // authorising, opening or positioning the engine
        Playing,
        Paused,
        Failed, // errorText says why
    };
    Q_ENUM(Phase)

    // Subscribes a handler to the delivered-progress broadcast; the connection is cut on close.
    using ProgressSubscription =
        std::function<QMetaObject::Connection(QObject *context, std::function<void(const Json &)>)>;

    struct Dependencies
    {
        Clock &clock;
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
        MessageBar &messages;
        Clipboard &clipboard;
        const PolicyHolder &policy;
        VideoEngineFactory createEngine;
        SubtitleTrack::Fetch fetchSubtitles;
        ProgressRecorder::Submit submitProgress;
        ProgressSubscription subscribeProgress;
        CatalogueStore *catalogue = nullptr;
        ClassLearningHolder *classLearning = nullptr;
        SecurityGuard *guard = nullptr;
    };

    static constexpr std::chrono::milliseconds initializeLimit{20000};
    static constexpr std::chrono::milliseconds resumeEndMargin{20000};
    static constexpr std::chrono::milliseconds releasePause{24};
    static constexpr qint64 positionRedrawMs = 500;

    static inline const QString unpublishedLessonText =
        QStringLiteral("课节暂未发布，请选择已发布课节。");
    static inline const QString rateFallbackText =
        QStringLiteral("当前视频不支持所选倍速，已恢复正常速度");

    explicit PlayerEngineController(Dependencies dependencies, QObject *parent = nullptr);
    ~PlayerEngineController() override;

    // Called once when the study page opens.
    void open(const CourseRecord &course, const QString &initialLessonId = {},
              std::chrono::milliseconds initialPosition = {});
    // Called when the study page is closed.
    Q_INVOKABLE void close();

    QCoro::Task<> startPlayback(std::optional<qint64> token = std::nullopt, bool allowBackup = true,
                                bool authorize = true);
    QCoro::Task<> selectLesson(int index);
    QCoro::Task<> togglePlay();
    // Gives the new rate label; throws VideoEngineError when the engine refuses the rate.
    QCoro::Task<QString> setRate(double rate);
    QCoro::Task<> pauseAndRecord();
    QCoro::Task<> leavePage();
    Q_INVOKABLE void retry();
    // Hands over a progress event of where the instance stands and waits for it.
    QCoro::Task<> recordNow(int lessonIndex, QPointer<VideoEngine> instance) override;
    QCoro::Task<> copyPlaybackDiagnostics();
    QCoro::Task<> openUpdateDownload();

    // Commands of the page's controls, which do not wait for their result.
    Q_INVOKABLE void requestTogglePlay();
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void requestCopyDiagnostics();
    Q_INVOKABLE void requestOpenUpdateDownload();
    // Takes the student's volume (clamped to 0..1) and gives it to the engine while the
    // lesson plays; a start or a seek gives it when it ends.
    void setVolume(double volume);

    // The application's lifecycle: resumed keeps the screen on, hidden or suspended pauses.
    void onApplicationStateChanged(Qt::ApplicationState state);

    bool isCurrentLoad(qint64 token, int index) const;
    bool isCurrentEngine(qint64 token, int index, const VideoEngine *instance) const;

    VideoEngine *engine() const { return m_engine; }
    SeekControl *seek() { return &m_seek; }
    PlaybackRate *rate() { return &m_rate; }
    SubtitleTrack *subtitles() { return &m_subtitles; }

    // The page is open and not being left.
    bool pageShown() const { return !m_disposed && !m_leaving; }
    double volume() const { return m_volume; }
    // The engine's duration while it is known, else 0.
    qint64 engineDurationMs() const;

    const QList<LessonRecord> &lessons() const override { return m_lessons; }
    int lessonIndex() const override { return m_lessonIndex; }
    QString lessonTitle() const { return m_lessons.value(m_lessonIndex).title; }
    QString playSessionId() const override { return m_playSessionId; }

    Phase phase() const;
    bool ready() const { return m_ready; }
    bool playing() const { return m_playIntent.playing(); }
    QString playPauseLabel() const;
    bool authorizing() const { return m_authorizing; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    double videoAspect() const;
    QString updateDownloadUrl() const { return m_updateDownloadUrl; }
    QString sourceStatusLabel() const;

    double progressFraction() const { return m_progressFraction; }
    double barFraction() const { return hasDuration() ? m_progressFraction : 0.0; }
    bool hasDuration() const;
    QString positionText() const;
    QString durationText() const;
    QString timeLabel() const;

    bool onBackupSource() const { return m_onBackupSource; }
    QString backupUrl() const { return m_backupUrl; }
    QString lastAuthRequestId() const { return m_lastAuthRequestId; }

signals:
    void engineChanged();
    // lessonIndex, lessonTitle, or a lesson of the list.
    void lessonChanged();
    // phase, ready, playing, authorizing, errorText, updateDownloadUrl, sourceStatusLabel.
    void statusChanged();
    // The position bar and the time labels.
    void positionChanged();
    void volumeChanged();
    // Another lesson of the list starts.
    void lessonSwitched();
    // leavePage finished: the page should return to the previous screen.
    void closeRequested();

private:
    // ProgressRecorder::Page
    void replaceLesson(int index, const LessonRecord &lesson) override;
    // The page is open until close(); results of late waits apply only while it is.
    bool isShown() const override { return !m_disposed; }
    bool isPlaying() const override { return m_playIntent.playing(); }
    bool isLeaving() const override { return m_leaving; }

    // SeekControl::Player
    std::optional<Load> seekableLoad() const override;
    bool isCurrent(const Load &load) const override;
    bool playRequested() const override { return m_playIntent.playing(); }
    QCoro::Task<> applyRate(QPointer<VideoEngine> instance) override;
    void applyVolume(VideoEngine *instance) override;
    void resumedAfterSeek(bool playing) override;
    void seekFinished(bool playing) override;
    void showDragPosition(std::chrono::milliseconds position) override;

    QCoro::Task<bool> authorizePlayback(int index, qint64 token, QPointer<VideoEngine> engineAtStart);
    QCoro::Task<> prepareAndPlay(qint64 token, int index, QPointer<VideoEngine> engine);
    QCoro::Task<bool> releaseIfSuperseded(qint64 token, int index, QPointer<VideoEngine> engine);
    // Where a start continues: the failure position of a retry, else the saved position
    // unless it lies within the end margin; 0 for the beginning.
    qint64 resumePointFor(const LessonRecord &lesson, qint64 durationMs) const;
    QCoro::Task<> recoverFromStartFailure(qint64 token, int index, QPointer<VideoEngine> engine,
                                          bool allowBackup, QString failure);
    QCoro::Task<> switchToBackup(QPointer<VideoEngine> failed);
    QCoro::Task<> releaseEngine(QPointer<VideoEngine> instance);
    // Mutes and pauses the instance and hands over a progress event of where it stood. The
    // pause is decided before the event is made, so the event asks to be sent at once.
    QCoro::Task<> pauseAndRecordOf(QPointer<VideoEngine> instance);

    VideoEngine *createEngine(const LessonRecord &lesson, const QString &urlOverride = {});
    void setEngine(VideoEngine *instance);
    void onEngineChanged(VideoEngine *instance);
    void handleRuntimeFailure(VideoEngine *instance);
    void onPauseHook();

    // The status the page shows; each emits statusChanged.
    void showAuthorizing();
    void showReady();
    void showFailure(const QString &text, const QString &downloadUrl = {});
    // The controller told the current engine to play or to pause.
    void decidePlayState(bool playing);
    void setProgressFraction(double fraction);
    double currentFraction() const;

    Dependencies m_deps;
    std::unique_ptr<ProgressRecorder> m_recorder;
    SeekControl m_seek;
    PlaybackRate m_rate;
    SubtitleTrack m_subtitles;

    QList<LessonRecord> m_lessons;
    int m_lessonIndex = 0;
    QPointer<VideoEngine> m_engine;
    QSet<const VideoEngine *> m_releasing;
    qint64 m_loadToken = 0;

    bool m_authorizing = false;
    bool m_ready = false;
    PlayIntent m_playIntent;
    std::optional<QString> m_errorText;
    QString m_updateDownloadUrl;
    QString m_lastAuthRequestId;
    QString m_backupUrl;
    bool m_onBackupSource = false;
    QString m_playSessionId;
    bool m_sourceIsHls = false;
    bool m_disposed = false;
    bool m_leaving = false;

    std::optional<std::chrono::milliseconds> m_resumePosition;
    bool m_runtimeRetryUsed = false;
    double m_volume = 1.0;
    double m_progressFraction = 0;
    qint64 m_lastUiUpdateMs = 0;

    int m_pauseHook = 0;
    QMetaObject::Connection m_progressSubscription;
};
