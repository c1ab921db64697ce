#pragma once

#include "catalogue/lesson_record.h"
#include "core/json.h"
#include "progress/progress_event.h"
#include "progress/watch_clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class BackendClient;
class CatalogueStore;
class ClassLearningHolder;
class Clock;
class MessageBar;

// Turns one study page's playback into progress events: measures the watched time, decides
// when an event is due, merges events that pile up while a hand-over runs, hands them to the
// account's progress queue one at a time and, once the queue has taken one, writes the
// progress into the page's lesson, the catalogue and the class statistics at once.
class ProgressRecorder : public QObject
{
    Q_OBJECT
public:
    // Fixed when the study page opens: the account and course the events belong to.
    struct Account
    {
        QString phone;
        QString deviceId;
    };
    struct Course
    {
        QString courseId;
        QString classId;
    };
    // What the recorder reads from and writes to its study page.
    class Page
    {
    public:
        virtual ~Page() = default;
        virtual const QList<LessonRecord> &lessons() const = 0;
        // The page redraws the lesson.
        virtual void replaceLesson(int index, const LessonRecord &lesson) = 0;
        virtual int lessonIndex() const = 0;
        virtual QString playSessionId() const = 0;
        virtual bool isShown() const = 0;
        // Read at the moment of hand-over.
        virtual bool isPlaying() const = 0;
        // The student is leaving the study page.
        virtual bool isLeaving() const = 0;
    };
    // Stores one wire record in the queue of the phone and gives the queue's answer; an
    // answer with neither success nor queued true (or a throw) means it was not stored.
    using Submit = std::function<QCoro::Task<Json>(const QString &phone, const Json &wireRecord)>;
    struct Dependencies
    {
        Clock &clock;
        BackendClient &backend;
        Submit submit;
        CatalogueStore *catalogue = nullptr;        // optional
        ClassLearningHolder *classLearning = nullptr; // optional
        MessageBar *messages = nullptr;               // optional
    };

    // Events at or beyond this fraction of the duration are completed.
    static constexpr double completionFraction = 0.96;
    static constexpr qint64 regularIntervalMs = 15001;
    // Near the end of an unfinished lesson events come more often.
    static constexpr qint64 nearEndIntervalMs = 5000;

    ProgressRecorder(Account account, Course course, Page &page, Dependencies dependencies,
                     QObject *parent = nullptr);

    void tickWatchClock(bool watching) { m_watchClock.tick(watching); }
    void restartWatchClock(bool watching) { m_watchClock.restart(watching); }
    void resetWatchClock() { m_watchClock.reset(); }
    qint64 takeWatchDelta() { return m_watchClock.takeDelta(); }

    // The position rule, for every position the engine reports while not seeking: an event
    // about every 15 s, every 5 s near the end of a lesson that is not completed yet.
    void onEnginePosition(qint64 durationMs, qint64 positionMs, double fraction);

    // Makes an event and hands the pending events over. Completes once this event has been
    // handed over or, when the queue could not store it, left pending for the next call.
    QCoro::Task<> record(bool completed, qint64 durationMs, int lessonIndex, qint64 positionMs);

    // A record the queue delivered, merged with the backend's answer and carrying `phone`.
    void onProgressSynchronised(const Json &record);

    // Events made but not yet taken by the queue, oldest first.
    const QList<ProgressEvent> &pendingEvents() const { return m_pending; }

    static QString storageWarningText();

signals:
    // The hand-over loop has ended; records that arrived while it ran were handed over or
    // left pending.
    void handOverFinished();

private:
    const LessonRecord *lessonAt(int index) const;
    bool currentLessonCompleted() const;
    void addPending(ProgressEvent event);
    QCoro::Task<> handOverPending();
    Json wireRecord(const ProgressEvent &event, const QString &lessonId) const;
    void applyAccepted(const ProgressEvent &event, const QString &lessonId, const Json &answer);
    void warnStorageOnce();

    const Account m_account;
    const Course m_course;
    Page &m_page;
    Dependencies m_deps;

    WatchClock m_watchClock;
    qint64 m_lastRecordMs = 0; // the last event made by the position rule
    QList<ProgressEvent> m_pending;
    bool m_flushing = false;
    bool m_storageWarningShown = false;
};
