/*
 * Positions enter through onEnginePosition, become events in record, wait in m_pending and leave
 * through handOverPending, which submits them one at a time. applyAccepted then writes each
 * accepted event to the lesson, the catalogue and the class statistics. m_flushing keeps a single
 * hand-over loop running: a record call that arrives meanwhile only adds its event and waits for
 * handOverFinished. What the queue delivers later comes back separately through
 * onProgressSynchronised. Both return paths compare times before they move a lesson's position,
 * and neither takes back a completion.
 */
#include "progress/progress_recorder.h"

#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "core/tolerant_readers.h"
#include "core/app_version.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "core/next_signal.h"

#include <QPointer>
#include <algorithm>
#include <optional>

using std::chrono::milliseconds;

// m_deps must stay declared before m_watchClock, which takes its clock from it. The page is held
// by reference and must outlive the recorder.
ProgressRecorder::ProgressRecorder(Account account, Course course, Page &page,
                                   Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_account(std::move(account)),
      m_course(std::move(course)),
      m_page(page),
      m_deps(std::move(dependencies)),
      m_watchClock(m_deps.clock)
{
}

QString ProgressRecorder::storageWarningText()
{
    return QStringLiteral("学习记录暂时无法保存，请检查设备存储空间；播放可继续，稍后会重试");
}

const LessonRecord *ProgressRecorder::lessonAt(int index) const
{
    const QList<LessonRecord> &lessons = m_page.lessons();
    return index >= 0 && index < lessons.size() ? &lessons.at(index) : nullptr;
}

bool ProgressRecorder::currentLessonCompleted() const
{
    const LessonRecord *lesson = lessonAt(m_page.lessonIndex());
    return lesson && lesson->completed;
}

void ProgressRecorder::onEnginePosition(qint64 durationMs, qint64 positionMs, double fraction)
{
    // Example: 6000 ms after the last event, a position at 0.97 of an unfinished lesson makes an
    // event (6000 >= 5000), while one at 0.50 has to wait for 15001 ms.
    const qint64 now = m_deps.clock.nowMs();
    const qint64 sinceLast = now - m_lastRecordMs;
    const bool nearUnfinishedEnd = fraction >= completionFraction && !currentLessonCompleted();
    if (sinceLast < regularIntervalMs && !(nearUnfinishedEnd && sinceLast >= nearEndIntervalMs))
        return;
    // Set before record runs, so positions reported while a hand-over is suspended are already
    // measured from this event.
    m_lastRecordMs = now;
    QCoro::connect(record(fraction >= completionFraction, durationMs, m_page.lessonIndex(), positionMs),
                   this, [] {});
}

QCoro::Task<> ProgressRecorder::record(bool completed, qint64 durationMs, int lessonIndex,
                                       qint64 positionMs)
{
    // These checks come before takeDelta, so a call that ends here leaves the watched time in the
    // clock for the next event.
    const LessonRecord *lesson = lessonAt(lessonIndex);
    if (!lesson || lesson->lessonId.isEmpty() || m_account.phone.isEmpty() || durationMs <= 0)
        co_return;

    ProgressEvent event;
    event.positionMs = positionMs;
    event.durationMs = durationMs;
    event.completed = completed;
    event.lessonIndex = lessonIndex;
    event.playSessionId = m_page.playSessionId();
    // This takes the time out of the clock; from here on only the event carries it.
    event.watchDeltaMs = m_watchClock.takeDelta();
    event.occurredAtMs = m_deps.clock.nowMs();
    // Added before m_flushing is tested, so a running loop finds the event on its next pass.
    addPending(std::move(event));

    if (m_flushing) {
        // The running loop hands this event over too. Waiting for it lets a caller that
        // closes the page afterwards rely on its last event having reached the queue.
        co_await nextSignal(this, &ProgressRecorder::handOverFinished);
        co_return;
    }
    co_await handOverPending();
}

void ProgressRecorder::addPending(ProgressEvent event)
{
    // Only the oldest match is merged, so one event never grows beyond the cap.
    const auto match = std::find_if(m_pending.begin(), m_pending.end(), [&](const ProgressEvent &older) {
        // Example: 400000 ms pending and 150000 ms new merge into 550000; 500000 and 150000 would
        // exceed 600000, so both events stay.
        return older.lessonIndex == event.lessonIndex && older.playSessionId == event.playSessionId
               && older.watchDeltaMs + event.watchDeltaMs <= WatchClock::maxDeltaMs;
    });
    if (match != m_pending.end()) {
        // Position, duration and time come from the newer event; a completion in either one
        // survives the merge.
        event.completed = event.completed || match->completed;
        event.watchDeltaMs = std::min(event.watchDeltaMs + match->watchDeltaMs, WatchClock::maxDeltaMs);
        m_pending.erase(match);
    }
    m_pending.append(std::move(event));
}

QCoro::Task<> ProgressRecorder::handOverPending()
{
    // The recorder may be destroyed during the co_await below, so no member may be touched after
    // it until `self` has been checked.
    QPointer<ProgressRecorder> self(this);
    m_flushing = true;
    try {
        while (!m_pending.isEmpty()) {
            // Taken out before the submit, so addPending cannot merge new time into an event that
            // is already on its way.
            const ProgressEvent event = m_pending.takeFirst();
            // Looked up afresh for each event, as the page's list may have changed; an event whose
            // lesson is gone is dropped.
            const LessonRecord *lesson = lessonAt(event.lessonIndex);
            if (!lesson || lesson->lessonId.isEmpty())
                continue;
            // Copied, because the lesson pointer may not survive the suspension.
            const QString lessonId = lesson->lessonId;

            std::optional<Json> answer;
            try {
                answer = co_await m_deps.submit(m_account.phone, wireRecord(event, lessonId));
            } catch (...) {
                // The queue could not store the record; it stays pending like a refusal.
            }
            if (!self)
                co_return; // the page closed; what is still pending is dropped with it

            if (answer && (isTrue(*answer, "success") || isTrue(*answer, "queued"))) {
                applyAccepted(event, lessonId, *answer);
                continue;
            }
            // Back to the front to keep the oldest first. The loop stops instead of retrying at
            // once; the next record call starts it again.
            m_pending.prepend(event);
            warnStorageOnce();
            break;
        }
    } catch (...) {
        // Without this reset a later record call would see m_flushing still set and wait for a
        // signal that no loop sends.
        if (self) {
            m_flushing = false;
            emit handOverFinished();
        }
        throw;
    }
    // Cleared before the signal, since whoever it wakes may call record again and must be able to
    // start a new loop.
    m_flushing = false;
    emit handOverFinished();
}

Json ProgressRecorder::wireRecord(const ProgressEvent &event, const QString &lessonId) const
{
    Json wire = Json::object();
    wire["lessonId"] = toStdString(lessonId);
    wire["courseId"] = toStdString(m_course.courseId);
    wire["classId"] = toStdString(m_course.classId);
    wire["positionMs"] = event.positionMs;
    wire["durationMs"] = event.durationMs;
    wire["watchDeltaMs"] = event.watchDeltaMs;
    wire["occurredAtMs"] = event.occurredAtMs;
    wire["playSessionId"] = toStdString(event.playSessionId);
    wire["deviceId"] = toStdString(m_account.deviceId);
    wire["platform"] = "windows";
    wire["appVersion"] = toStdString(currentVersion);
    wire["flushNow"] = event.completed || !m_page.isPlaying() || m_page.isLeaving();
    return wire;
}

void ProgressRecorder::applyAccepted(const ProgressEvent &event, const QString &lessonId,
                                     const Json &answer)
{
    bool completed = isTrue(answer, "completed");
    const LessonRecord *lesson = lessonAt(event.lessonIndex);
    // The list may have changed during the submit, so the index alone is not enough. On a mismatch
    // the page is left alone, but the catalogue is still updated by id.
    if (lesson && lesson->lessonId == lessonId) {
        LessonRecord::Changes changes;
        // Example: an event from 5000 against a lesson updated at 8000 leaves position and time as
        // they are, yet can still mark the lesson completed.
        if (event.occurredAtMs >= lesson->progressUpdatedAtMs) {
            changes.savedPosition = milliseconds(event.positionMs);
            changes.savedDuration = milliseconds(event.durationMs);
        }
        changes.progressUpdatedAtMs = std::max(lesson->progressUpdatedAtMs, event.occurredAtMs);
        completed = lesson->completed || completed;
        changes.completed = completed;
        m_page.replaceLesson(event.lessonIndex, lesson->withChanges(changes));
    }

    // Shared holders belong to whoever is signed in now; another account's view stays as is.
    if (m_deps.backend.session().phone == m_account.phone) {
        if (m_deps.catalogue)
            m_deps.catalogue->applyLocalProgress(m_course.courseId, lessonId, event.positionMs,
                                                 event.durationMs, event.occurredAtMs, completed);
        // Counted on acceptance only; onProgressSynchronised does not add it again.
        if (m_deps.classLearning && event.watchDeltaMs > 0)
            m_deps.classLearning->addOwnWatchTime(event.watchDeltaMs);
    }
    // An accepted event ends the run of failures, so the next failure warns again.
    m_storageWarningShown = false;
}

void ProgressRecorder::warnStorageOnce()
{
    if (!m_page.isShown() || m_storageWarningShown)
        return;
    // Not reached while the page is hidden, so a failure then does not use up the warning.
    m_storageWarningShown = true;
    if (m_deps.messages)
        m_deps.messages->show(storageWarningText());
}

void ProgressRecorder::onProgressSynchronised(const Json &record)
{
    if (!m_page.isShown() || textOf(record, "phone") != m_account.phone)
        return;
    const QString lessonId = textOf(record, "lessonId");
    if (lessonId.isEmpty())
        return;
    const QList<LessonRecord> &lessons = m_page.lessons();
    const auto lesson = std::find_if(lessons.cbegin(), lessons.cend(),
                                     [&](const LessonRecord &candidate) { return candidate.lessonId == lessonId; });
    if (lesson == lessons.cend())
        return;

    LessonRecord::Changes changes;
    // Equal times pass, so a record with the very time that applyAccepted stored still applies.
    if (readInt(fieldOf(record, "occurredAtMs")) >= lesson->progressUpdatedAtMs) {
        changes.savedPosition = milliseconds(readInt(fieldOf(record, "positionMs")));
        changes.savedDuration = milliseconds(readInt(fieldOf(record, "durationMs")));
    }
    changes.completed = lesson->completed || isTrue(record, "completed");
    m_page.replaceLesson(int(lesson - lessons.cbegin()), lesson->withChanges(changes));
}
