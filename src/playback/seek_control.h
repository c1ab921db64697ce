#pragma once

#include "media/video_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class Clock;
class PolicyHolder;

// Seeking for one study page: every request only replaces a pending target, and one loop per
// page carries the newest out after a short wait (so quick requests add up), muted and
// paused while the engine jumps, restoring rate, play state and volume once it has settled.
// Also the position bar's drag, which ends in one such seek, and the skip step of the
// current watermark policy. While a seek or a drag runs, engine positions are neither shown
// nor recorded.
class SeekControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)
    // The skip buttons' texts ("-15s", "+15s") and accessible names ("后退15秒", "前进15秒"),
    // following the policy's step.
    Q_PROPERTY(QString backwardLabel READ backwardLabel NOTIFY stepChanged)
    Q_PROPERTY(QString forwardLabel READ forwardLabel NOTIFY stepChanged)
    Q_PROPERTY(QString backwardName READ backwardName NOTIFY stepChanged)
    Q_PROPERTY(QString forwardName READ forwardName NOTIFY stepChanged)
public:
    // What the loop drives: the page's current load and its engine.
    class Player
    {
    public:
        struct Load
        {
            qint64 token = 0;
            int lessonIndex = 0;
            QPointer<VideoEngine> engine;
        };

        virtual ~Player() = default;
        // The current load while its lesson is ready and its engine open; none otherwise.
        virtual std::optional<Load> seekableLoad() const = 0;
        virtual bool isCurrent(const Load &load) const = 0;
        // Whether the lesson plays, as the page last decided it.
        virtual bool playRequested() const = 0;
        virtual QCoro::Task<> applyRate(QPointer<VideoEngine> engine) = 0;
        virtual void applyVolume(VideoEngine *engine) = 0;
        // The engine plays (or stays paused) from its new position.
        virtual void resumedAfterSeek(bool playing) = 0;
        // The loop is done: the page shows the engine's position and this play state again.
        virtual void seekFinished(bool playing) = 0;
        // The bar follows a drag before any seek.
        virtual void showDragPosition(std::chrono::milliseconds position) = 0;
        virtual QCoro::Task<> recordNow(int lessonIndex, QPointer<VideoEngine> engine) = 0;
    };

    static constexpr std::chrono::milliseconds debounceWait{90};

    SeekControl(Player &player, Clock &clock, const PolicyHolder &policy, QObject *parent = nullptr);

    bool seeking() const { return m_seeking; }
    QString backwardLabel() const;
    QString forwardLabel() const;
    QString backwardName() const;
    QString forwardName() const;

    // Requests a jump to `target` (clamped to the duration). `recordAfter` hands a progress
    // event over once the loop ends; `debounce` false skips the wait before this seek;
    // `resumeAfter` sets the play state after it (default: as before the seek).
    QCoro::Task<> seekTo(std::chrono::milliseconds target, bool recordAfter = false,
                         bool debounce = true, std::optional<bool> resumeAfter = std::nullopt);
    // Relative to the pending target, else to the position.
    QCoro::Task<> seekBySeconds(double seconds);
    // One step of the current policy back or forward, read when the command comes.
    QCoro::Task<> stepBy(int steps);
    Q_INVOKABLE void stepBackward();
    Q_INVOKABLE void stepForward();

    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void updateDrag(double fraction);
    Q_INVOKABLE void endDrag(double fraction);

    // Another lesson starts: nothing pending, no drag. A running loop ends at its next check.
    void clear();
    // The page is being left: the pending target and its progress event are dropped.
    void dropPending();

signals:
    void seekingChanged();
    void stepChanged();
    // A jump to `target` (clamped to the lesson) was asked for: a skip, a drag's end, a jump
    // to a note or a cue.
    void targetRequested(std::chrono::milliseconds target);

private:
    QCoro::Task<> runLoop(Player::Load load);
    // The duration of the engine while it can seek; none while nothing plays.
    std::optional<qint64> seekableDurationMs() const;
    // Begins the drag when it did not begin; the position at `fraction` of the bar, or none
    // while nothing plays.
    std::optional<qint64> dragTo(double fraction);
    void setSeeking(bool seeking);
    int stepSeconds() const;

    Player &m_player;
    Clock &m_clock;
    const PolicyHolder &m_policy;

    std::optional<std::chrono::milliseconds> m_pendingTarget;
    bool m_loopRunning = false;
    bool m_seeking = false;
    bool m_recordAfter = false;
    bool m_debounceNext = true;
    std::optional<bool> m_resumeAfter;
    bool m_dragging = false;
    bool m_playingBeforeDrag = false;
};
