#pragma once

#include "catalogue/course_record.h"
#include "catalogue/lesson_record.h"
#include "core/json.h"
#include "media/video_engine.h"
#include "playback/subtitle_cue.h"
#include "progress/progress_recorder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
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
class SecurityGuard;

// The playback of one open lesson study page: the page's copy of the course's lessons, the
// current lesson, one engine instance at a time and every state the controls, subtitles,
// diagnostics and progress recording read. Starts a lesson (authorisation, subtitles,
// preparation, resume point, rate, volume), recovers from failures (one switch to the backup
// source, one re-authorised retry), switches lessons, coalesces seeks and releases engines.
//
// Asynchronous procedures overlap freely; each one re-checks after every wait that its load
// token, lesson and engine are still current and otherwise drops its work silently.
class PlayerEngineController : public QObject, private ProgressRecorder::Page
{
    Q_OBJECT
    Q_PROPERTY(VideoEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(int lessonIndex READ lessonIndex NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool authorizing READ authorizing NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString updateDownloadUrl READ updateDownloadUrl NOTIFY stateChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY stateChanged)
    Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY stateChanged)
    Q_PROPERTY(QString sourceStatusLabel READ sourceStatusLabel NOTIFY stateChanged)
    Q_PROPERTY(QString cueText READ cueText NOTIFY stateChanged)
    Q_PROPERTY(QString subtitleStatus READ subtitleStatus NOTIFY stateChanged)
    Q_PROPERTY(bool subtitlesOn READ subtitlesOn WRITE setSubtitlesOn NOTIFY stateChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY stateChanged)
    Q_PROPERTY(int repaintTick READ repaintTick NOTIFY stateChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY stateChanged)
    // The time labels: "00:00" while nothing plays; the lesson's own duration text until the
    // engine knows the duration.
    Q_PROPERTY(QString positionText READ positionText NOTIFY stateChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)
    Q_PROPERTY(bool hasDuration READ hasDuration NOTIFY stateChanged)
    // "position / duration", with "--:--" while no duration is known at all.
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY stateChanged)
    // The position bar's value: progressFraction once the duration is known, else 0.
    Q_PROPERTY(double barFraction READ barFraction NOTIFY stateChanged)
    // The speed menu: one map per rate with `rate` and its `label`.
    Q_PROPERTY(QVariantList rateChoices READ rateChoices CONSTANT)
public:
    using SubtitleFetch = std::function<QCoro::Task<QList<SubtitleCue>>(QString address)>;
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
        VideoEngineFactory createEngine;
        SubtitleFetch fetchSubtitles;
        ProgressRecorder::Submit submitProgress;
        ProgressSubscription subscribeProgress;
        CatalogueStore *catalogue = nullptr;
        ClassLearningHolder *classLearning = nullptr;
        SecurityGuard *guard = nullptr;
    };

    static constexpr std::chrono::milliseconds initializeLimit{20000};
    static constexpr std::chrono::milliseconds resumeEndMargin{20000};
    static constexpr std::chrono::milliseconds settleLimit{900};
    static constexpr std::chrono::milliseconds settlePoll{45};
    static constexpr std::chrono::milliseconds releasePause{24};
    static constexpr std::chrono::milliseconds seekDebounce{90};
    static constexpr qint64 positionRedrawMs = 500;

    static inline const QString unpublishedLessonText =
        QStringLiteral("课节暂未发布，请选择已发布课节。");
    static inline const QString rateFallbackText =
        QStringLiteral("当前视频不支持所选倍速，已恢复正常速度");
    static inline const QString rateRefusedText = QStringLiteral("当前视频暂不支持该倍速");

    explicit PlayerEngineController(Dependencies dependencies, QObject *parent = nullptr);
    ~PlayerEngineController() override;

    // Called once when the study page opens.
    void open(const CourseRecord &course, const QString &initialLessonId = {},
              std::chrono::milliseconds initialPosition = {});
    // Called when the study page is closed.
    Q_INVOKABLE void close();
    // Whether the study page is on screen; results of late waits apply only while it is.
    void setShown(bool shown);

    QCoro::Task<> startPlayback(std::optional<qint64> token = std::nullopt, bool allowBackup = true,
                                bool authorize = true);
    QCoro::Task<> selectLesson(int index);
    QCoro::Task<> togglePlay();
    // Gives the new rate label; throws VideoEngineError when the engine refuses the rate.
    QCoro::Task<QString> setRate(double rate);
    QCoro::Task<> pauseAndRecord();
    QCoro::Task<> leavePage();
    Q_INVOKABLE void retry();
    QCoro::Task<> recordNow(int lessonIndex, QPointer<VideoEngine> instance = {});
    QCoro::Task<> copyPlaybackDiagnostics();
    QCoro::Task<> openUpdateDownload();

    // Seeking and the position-bar drag.
    QCoro::Task<> seekTo(std::chrono::milliseconds target, bool recordAfter = false,
                         bool debounce = true, std::optional<bool> resumeAfter = std::nullopt);
    QCoro::Task<> seekBySeconds(double seconds);
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void updateDrag(double fraction);
    Q_INVOKABLE void endDrag(double fraction);

    // Commands of the page's controls, which do not wait for their result.
    Q_INVOKABLE void requestTogglePlay();
    Q_INVOKABLE void requestSeekBy(double seconds);
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void requestCopyDiagnostics();
    Q_INVOKABLE void requestOpenUpdateDownload();
    // Applies a rate from the speed menu; a rate the source refuses keeps the old label and
    // shows rateRefusedText.
    Q_INVOKABLE void chooseRate(double rate);

    // The application's lifecycle: resumed keeps the screen on, hidden or suspended pauses.
    void onApplicationStateChanged(Qt::ApplicationState state);

    bool isCurrentLoad(qint64 token, int index) const;
    bool isCurrentEngine(qint64 token, int index, const VideoEngine *instance) const;

    VideoEngine *engine() const { return m_engine; }
    const QList<LessonRecord> &lessons() const override { return m_lessons; }
    int lessonIndex() const override { return m_lessonIndex; }
    QString playSessionId() const override { return m_playSessionId; }
    bool ready() const { return m_ready; }
    bool playing() const { return m_playing; }
    bool authorizing() const { return m_authorizing; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    QString updateDownloadUrl() const { return m_updateDownloadUrl; }
    double progressFraction() const { return m_progressFraction; }
    QString rateLabel() const { return m_rateLabel; }
    QString sourceStatusLabel() const;
    QString cueText() const { return m_cueText; }
    QString subtitleStatus() const { return m_subtitleStatus; }
    bool subtitlesOn() const { return m_subtitlesOn; }
    void setSubtitlesOn(bool on);
    bool seeking() const { return m_seeking; }
    bool dragging() const { return m_dragging; }
    int repaintTick() const { return m_repaintTick; }
    QString lessonTitle() const { return m_lessons.value(m_lessonIndex).title; }
    QString positionText() const;
    QString durationText() const;
    bool hasDuration() const;
    QString timeLabel() const;
    double barFraction() const { return hasDuration() ? m_progressFraction : 0.0; }
    static QVariantList rateChoices();
    qint64 loadToken() const { return m_loadToken; }
    bool onBackupSource() const { return m_onBackupSource; }
    QString backupUrl() const { return m_backupUrl; }
    QString lastAuthRequestId() const { return m_lastAuthRequestId; }
    const QList<SubtitleCue> &cues() const { return m_cues; }
    ProgressRecorder *recorder() const { return m_recorder.get(); }
    // "" while subtitles are off or nothing plays; else the cue under the position.
    QString shownCueText() const;

signals:
    void stateChanged();
    void engineChanged();
    // leavePage finished: the page should return to the previous screen.
    void closeRequested();

private:
    // ProgressRecorder::Page
    void replaceLesson(int index, const LessonRecord &lesson) override;
    bool isShown() const override { return m_shown && !m_disposed; }
    bool isPlaying() const override;
    bool isLeaving() const override { return m_leaving; }

    QCoro::Task<bool> authorizePlayback(int index, qint64 token, QPointer<VideoEngine> engineAtStart);
    QCoro::Task<> loadSubtitles(int index, qint64 token);
    QCoro::Task<> prepareAndPlay(qint64 token, int index, QPointer<VideoEngine> engine);
    QCoro::Task<bool> releaseIfSuperseded(qint64 token, int index, QPointer<VideoEngine> engine);
    // Where a start continues: the failure position of a retry, else the saved position
    // unless it lies within the end margin; 0 for the beginning.
    qint64 resumePointFor(const LessonRecord &lesson, qint64 durationMs) const;
    QCoro::Task<> recoverFromStartFailure(qint64 token, int index, QPointer<VideoEngine> engine,
                                          bool allowBackup, QString failure);
    QCoro::Task<> switchToBackup(QPointer<VideoEngine> failed);
    QCoro::Task<> releaseEngine(QPointer<VideoEngine> instance);
    QCoro::Task<bool> waitUntilSettled(QPointer<VideoEngine> instance, qint64 targetMs,
                                       std::function<bool()> stillWanted);
    QCoro::Task<> nextChangeOf(QPointer<VideoEngine> instance, std::chrono::milliseconds limit);
    QCoro::Task<> applyRate(QPointer<VideoEngine> instance);
    void applyVolume(VideoEngine *instance);
    QCoro::Task<> runSeekLoop();
    QCoro::Task<> applyChosenRate(double rate);

    VideoEngine *createEngine(const LessonRecord &lesson, const QString &urlOverride = {});
    void setEngine(VideoEngine *instance);
    void onEngineChanged(VideoEngine *instance);
    void handleRuntimeFailure(VideoEngine *instance);
    void fail(const QString &failure);
    void clearSeekState();
    // The position a drag to `fraction` of the bar stands for; none while nothing plays.
    std::optional<qint64> dragTargetMs(double fraction) const;
    double currentFraction() const;
    void redraw();
    void onPauseHook();

    Dependencies m_deps;
    std::unique_ptr<ProgressRecorder> m_recorder;
    QString m_phoneAtOpen;

    QList<LessonRecord> m_lessons;
    int m_lessonIndex = 0;
    QPointer<VideoEngine> m_engine;
    QSet<const VideoEngine *> m_releasing;
    qint64 m_loadToken = 0;

    bool m_authorizing = false;
    bool m_ready = false;
    bool m_playing = true;
    std::optional<QString> m_errorText;
    QString m_updateDownloadUrl;
    QString m_lastAuthRequestId;
    QString m_backupUrl;
    bool m_onBackupSource = false;
    QString m_playSessionId;
    bool m_sourceIsHls = false;
    bool m_disposed = false;
    bool m_shown = true;
    bool m_leaving = false;

    std::optional<std::chrono::milliseconds> m_resumePosition;
    bool m_runtimeRetryUsed = false;
    QString m_rateLabel = QStringLiteral("1.0x");
    double m_volume = 1.0;
    double m_progressFraction = 0.42;
    qint64 m_lastUiUpdateMs = 0;
    int m_repaintTick = 0;

    QList<SubtitleCue> m_cues;
    QString m_cueText;
    QString m_subtitleStatus;
    bool m_subtitlesOn = true;

    std::optional<std::chrono::milliseconds> m_pendingSeekTarget;
    bool m_seekLoopRunning = false;
    bool m_seeking = false;
    bool m_recordAfterSeek = false;
    bool m_debounceNextSeek = true;
    std::optional<bool> m_resumeAfterSeek;
    bool m_dragging = false;
    bool m_playingBeforeDrag = false;

    int m_pauseHook = 0;
    QMetaObject::Connection m_progressSubscription;
};
