/*
 * Tests the recorder that turns watched time and player positions into progress events. A test
 * moves a fake clock, ticks the recorder's watch clock, then either calls record() or lets engine
 * positions trigger events, and reads what arrived from the scripted queue. The queue's answers
 * flow back through the recorder into the page's lesson, the catalogue and the class totals. The
 * recorder works on objects built in init(), so they are made before it and destroyed after it.
 * Watched time is measured from restartWatchClock(), so tests that check it call that first and
 * tick afterwards.
 */
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "core/message_bar.h"
#include "progress/progress_recorder.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_transport.h"

#include <QCoro/QCoroSignal>
#include <QtTest>
#include <deque>
#include <stdexcept>

using std::chrono::milliseconds;

namespace {

const QString phone = QStringLiteral("13800000001");
// Equals durationMs of L1 in bootstrap(). Positions are judged against it, so 582'000 is 97 % of
// the lesson.
constexpr qint64 lessonDurationMs = 600'000;

Json queuedAnswer()
{
    // `success` is false, yet `queued` makes the recorder treat the event as accepted:
    // storageWarningOnceUntilAccepted() expects no pending event after this answer.
    return {{"success", false}, {"queued", true}, {"msg", "学习记录已保存在本机，联网后同步"}};
}

// Marks an answer that the scripted queue turns into a thrown storage failure.
Json storageFailure()
{
    // Null cannot be confused with a scripted answer, since those are JSON objects.
    return nullptr;
}

// Opens the scripted queue's door for submissions that are being held.
class Door : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

// The account's progress queue as the recorder sees it: records every submission and
// answers from a script (then "queued"); while `holding`, a submission waits for the door.
struct ScriptedQueue
{
    // Used from the front, one entry per submission; once it is empty, further submissions get
    // queuedAnswer().
    std::deque<Json> script;
    bool holding = false;
    Door door;
    QList<Json> received;
    QStringList phones;

    ProgressRecorder::Submit submit()
    {
        // The closure holds a plain pointer to this queue, so the queue must outlive the recorder
        // that keeps the closure.
        return [this](const QString &to, const Json &wire) { return store(to, wire); };
    }

    // The parameters are taken by value because the coroutine may suspend at the door; references
    // to the caller's objects could dangle by the time it resumes.
    QCoro::Task<Json> store(QString to, Json wire)
    {
        // Recorded before the wait, so a held submission already shows in `received`, while its
        // answer is picked from the script only after the door has opened.
        received.append(wire);
        phones.append(to);
        if (holding)
            co_await qCoro(&door, &Door::opened);
        Json answer = queuedAnswer();
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        // Thrown inside the coroutine, so the exception reaches the recorder where it awaits the
        // task, not where it calls the submit function.
        if (answer.is_null())
            throw std::runtime_error("应用存储不可用");
        co_return answer;
    }
};

// Public fields stand in for the page's state: a test assigns them to change what the recorder
// sees next. Updates made by the recorder land in lessonList, where the tests read them back.
class FakePage final : public ProgressRecorder::Page
{
public:
    QList<LessonRecord> lessonList;
    int index = 0;
    QString session = QStringLiteral("ps-1");
    bool shown = true;
    bool playing = true;
    bool leaving = false;

    const QList<LessonRecord> &lessons() const override { return lessonList; }
    // There is no range check here, so the index must lie within lessonList.
    void replaceLesson(int i, const LessonRecord &lesson) override { lessonList[i] = lesson; }
    int lessonIndex() const override { return index; }
    QString playSessionId() const override { return session; }
    bool isShown() const override { return shown; }
    bool isPlaying() const override { return playing; }
    bool isLeaving() const override { return leaving; }
};

// One course C1 whose lesson L1 has server progress from time 100.
Json bootstrap()
{
    // The stored position of 1000 is the baseline: tests that expect no update look for 1000
    // again.
    return Json::parse(R"({"success": true, "courses": [{"id": "C1", "lessons": [
        {"id": "L1", "progress": {"positionMs": 1000, "durationMs": 600000, "updatedAtMs": 100}}]}]})");
}

qint64 numberOf(const Json &record, const char *key)
{
    // at() throws when the key is missing, so an absent field fails the test instead of being read
    // as 0.
    return record.at(key).get<qint64>();
}

} // namespace

class ProgressRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void playReportsAboutEvery15Seconds();
    void pauseIsNotCounted();
    void suspendedGapCountsAtMostThreeSeconds();
    void longWatchIsSplitAtTenMinutes();
    void nearEndReportsEvery5SecondsUntilCompleted();

    void wireRecordKeysInOrder();
    void flushNow_data();
    void flushNow();
    void recordNeedsLessonPhoneAndDuration_data();
    void recordNeedsLessonPhoneAndDuration();

    void eventsMergeWhileHandOverRuns();
    void storageWarningOnceUntilAccepted();
    void acceptedEventUpdatesLessonCatalogueAndClass_data();
    void acceptedEventUpdatesLessonCatalogueAndClass();
    void synchronisedRecordUpdatesPage();

private:
    // A test may call this again to replace the recorder from init() with one for another account
    // phone.
    void makeRecorder(const QString &accountPhone = phone);
    // The engine reports every 500 ms while the video plays, as the controller forwards it.
    void play(qint64 ms);
    void recordAt(qint64 positionMs, bool completed = false);
    // The page keeps its own copy of this lesson, so the tests can tell an update of the page from
    // one of the shared catalogue.
    const LessonRecord &catalogueLesson() const { return m_catalogue->courses().at(0).lessons.at(0); }

    FakeClock m_clock;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MessageBar> m_messages;
    std::unique_ptr<CatalogueStore> m_catalogue;
    std::unique_ptr<ClassLearningHolder> m_classLearning;
    std::unique_ptr<ScriptedQueue> m_queue;
    std::unique_ptr<FakePage> m_page;
    std::unique_ptr<ProgressRecorder> m_recorder;
    // The non-empty message texts in the order they appeared; clearing the bar adds nothing.
    QStringList m_shown;
    // Carried from one play() call to the next, so consecutive calls continue the same playback. A
    // test may set it first to start elsewhere in the lesson.
    qint64 m_positionMs = 0;
};

void ProgressRecorderTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_backend->client.setAccountPhone(phone);
    m_backend->client.setSessionToken(QStringLiteral("token-1"));
    m_messages = std::make_unique<MessageBar>(std::chrono::hours(1));
    // Qt Test runs the test functions on one object, so texts left by the previous test must be
    // dropped.
    m_shown.clear();
    connect(m_messages.get(), &MessageBar::textChanged, this, [this] {
        if (!m_messages->text().isEmpty())
            m_shown.append(m_messages->text());
    });
    m_catalogue = std::make_unique<CatalogueStore>(m_backend->client, *m_messages);
    m_catalogue->applyCatalogue(bootstrap());
    m_classLearning = std::make_unique<ClassLearningHolder>(m_backend->client);
    m_queue = std::make_unique<ScriptedQueue>();
    m_page = std::make_unique<FakePage>();
    LessonRecord withoutId;
    // Index 0 is a complete lesson, index 1 has no id and index 2 is out of range.
    // recordNeedsLessonPhoneAndDuration_data() relies on this layout.
    m_page->lessonList = {catalogueLesson(), withoutId};
    m_positionMs = 0;
    // Comes last because it dereferences the page and the queue and takes pointers to the other
    // objects.
    makeRecorder();
}

void ProgressRecorderTest::cleanup()
{
    // The recorder goes first because it was given the page, the queue's closure and raw pointers
    // to the others. The rest follow in reverse order of creation, so the backend client outlives
    // the stores built on it.
    m_recorder.reset();
    m_page.reset();
    m_queue.reset();
    m_classLearning.reset();
    m_catalogue.reset();
    m_messages.reset();
    m_backend.reset();
}

void ProgressRecorderTest::makeRecorder(const QString &accountPhone)
{
    // The client is passed apart from the account phone, so a test can sign in another account
    // while the recorder still records for its own.
    ProgressRecorder::Dependencies dependencies{m_clock,           m_backend->client,     m_queue->submit(),
                                                m_catalogue.get(), m_classLearning.get(), m_messages.get()};
    m_recorder = std::make_unique<ProgressRecorder>(
        ProgressRecorder::Account{accountPhone, QStringLiteral("DV0123456789ABCDEF")},
        ProgressRecorder::Course{QStringLiteral("C1"), QStringLiteral("K1")}, *m_page, dependencies);
}

void ProgressRecorderTest::play(qint64 ms)
{
    // Works in whole steps of 500 ms, so a length that is no multiple is rounded up: play(700)
    // would advance 1000 ms.
    for (qint64 played = 0; played < ms; played += 500) {
        m_clock.advance(500);
        m_positionMs += 500;
        // The tick comes before the position, so an event triggered by that position already
        // includes the last 500 ms of watched time.
        m_recorder->tickWatchClock(true);
        m_recorder->onEnginePosition(lessonDurationMs, m_positionMs, double(m_positionMs) / lessonDurationMs);
    }
}

void ProgressRecorderTest::recordAt(qint64 positionMs, bool completed)
{
    // Waiting for the task means the queue's answer has been dealt with, so page and pending
    // events can be checked as soon as this returns.
    awaitTask(m_recorder->record(completed, lessonDurationMs, 0, positionMs));
}

void ProgressRecorderTest::playReportsAboutEvery15Seconds()
{
    const qint64 start = m_clock.nowMs();
    m_recorder->restartWatchClock(true);
    play(40'000);

    // The first position of the page reports at once; then one event per 15 s of play.
    const QList<Json> &events = m_queue->received;
    // In steps of 500 ms the events fall at 500, 16'000 and 31'500 ms. The next would be due at
    // 47'000 ms, after the 40 s are over.
    QCOMPARE(events.size(), 3);
    QCOMPARE(numberOf(events[0], "occurredAtMs"), start + 500);
    for (int i = 1; i < events.size(); ++i) {
        // At exactly 15'000 ms no event is sent yet, which makes the gap one step longer. The
        // watch delta equals the gap, so the time between two events is counted once.
        QCOMPARE(numberOf(events[i], "occurredAtMs") - numberOf(events[i - 1], "occurredAtMs"), 15'500);
        QCOMPARE(numberOf(events[i], "watchDeltaMs"), 15'500);
        QCOMPARE(events[i].at("flushNow"), false);
    }
}

void ProgressRecorderTest::pauseIsNotCounted()
{
    m_recorder->restartWatchClock(true);
    m_clock.advance(2000);
    // The 2000 ms before this tick still count, because the clock was running as playing until
    // now; the value passed applies to the time that follows.
    m_recorder->tickWatchClock(false); // paused
    for (int second = 0; second < 300; ++second) {
        m_clock.advance(1000);
        m_recorder->tickWatchClock(false);
    }
    m_clock.advance(60'000);
    // The restart leaves out the 60 s since the last tick. What remains is 2000 ms before the
    // pause and 1000 ms after it.
    m_recorder->restartWatchClock(true); // resumed
    m_clock.advance(1000);
    m_recorder->tickWatchClock(true);
    QCOMPARE(m_recorder->takeWatchDelta(), 3000);
}

void ProgressRecorderTest::suspendedGapCountsAtMostThreeSeconds()
{
    m_recorder->restartWatchClock(true);
    // A single interval of one hour adds just 3000 ms. The cap holds for each interval between
    // ticks, not for the total, which reaches 25 minutes in longWatchIsSplitAtTenMinutes().
    m_clock.jumpWall(3'600'000);
    m_recorder->tickWatchClock(true);
    m_clock.jumpWall(-10'000); // a clock set back adds nothing
    m_recorder->tickWatchClock(true);
    QCOMPARE(m_recorder->takeWatchDelta(), 3000);
}

void ProgressRecorderTest::longWatchIsSplitAtTenMinutes()
{
    m_recorder->restartWatchClock(true);
    // Ticks 1 s apart stay below the cap for a single interval, so the full 1'500'000 ms add up.
    for (int second = 0; second < 25 * 60; ++second) {
        m_clock.advance(1000);
        m_recorder->tickWatchClock(true);
    }
    // Each call takes out at most 600'000 ms and leaves the rest for the next: 1'500'000, then
    // 900'000, then 300'000, then 0.
    QCOMPARE(m_recorder->takeWatchDelta(), 600'000);
    QCOMPARE(m_recorder->takeWatchDelta(), 600'000);
    QCOMPARE(m_recorder->takeWatchDelta(), 300'000);
    QCOMPARE(m_recorder->takeWatchDelta(), 0);
}

void ProgressRecorderTest::nearEndReportsEvery5SecondsUntilCompleted()
{
    m_positionMs = 582'000; // 97 %
    m_recorder->restartWatchClock(true);
    // The first position, 582'500, reports at once. At 587'000, 4500 ms later, nothing new is due;
    // at 587'500 the 5 s have passed and the second event follows.
    play(500);
    QCOMPARE(m_queue->received.size(), 1);
    play(4500);
    QCOMPARE(m_queue->received.size(), 1);
    play(500);
    QCOMPARE(m_queue->received.size(), 2);
    // A completed event asks for an immediate send even while playing.
    QCOMPARE(m_queue->received.last().at("flushNow"), true);

    // The backend confirms completion; from then on the 15 s rule applies again.
    Json delivered = m_queue->received.last();
    // The submitted record has no phone, as the queue receives it separately. A synchronised
    // record needs one, because the recorder ignores those of another account.
    delivered["phone"] = toStdString(phone);
    delivered["completed"] = true;
    m_recorder->onProgressSynchronised(delivered);
    QVERIFY(m_page->lessonList[0].completed);
    // Under the 5 s rule these 14.5 s would have brought two more events. The third one comes
    // within the next second, 15.5 s after the second at the latest.
    play(14'500);
    QCOMPARE(m_queue->received.size(), 2);
    play(1000);
    QCOMPARE(m_queue->received.size(), 3);
}

void ProgressRecorderTest::wireRecordKeysInOrder()
{
    // A paused page is what makes flushNow true in the expected record.
    m_page->playing = false;
    m_recorder->restartWatchClock(true);
    m_clock.advance(1200);
    m_recorder->tickWatchClock(false);
    recordAt(42'000);

    QCOMPARE(m_queue->phones, QStringList{phone});
    const Json expected = {{"lessonId", "L1"},
                           {"courseId", "C1"},
                           {"classId", "K1"},
                           {"positionMs", 42'000},
                           {"durationMs", lessonDurationMs},
                           {"watchDeltaMs", 1200},
                           {"occurredAtMs", m_clock.nowMs()},
                           {"playSessionId", "ps-1"},
                           {"deviceId", "DV0123456789ABCDEF"},
                           {"platform", "windows"},
                           {"appVersion", "1.1.15"},
                           {"flushNow", true}};
    // The dumped texts are compared, so a missing, extra or misplaced key fails as surely as a
    // wrong value. The fake clock stands still during recordAt(), which is why nowMs() still
    // matches occurredAtMs.
    QCOMPARE(m_queue->received.value(0).dump(), expected.dump());
}

void ProgressRecorderTest::flushNow_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("leaving");
    QTest::addColumn<bool>("flushNow");
    QTest::newRow("playing") << false << true << false << false;
    QTest::newRow("completed while playing") << true << true << false << true;
    QTest::newRow("paused") << false << false << false << true;
    QTest::newRow("leaving while playing") << false << true << true << true;
}

void ProgressRecorderTest::flushNow()
{
    QFETCH(bool, completed);
    QFETCH(bool, playing);
    QFETCH(bool, leaving);
    m_page->playing = playing;
    m_page->leaving = leaving;
    recordAt(300'000, completed);
    QFETCH(bool, flushNow);
    // The fallback is the opposite of the expected value, so a record without the key fails in
    // each row.
    QCOMPARE(m_queue->received.value(0).value("flushNow", !flushNow), flushNow);
}

void ProgressRecorderTest::recordNeedsLessonPhoneAndDuration_data()
{
    QTest::addColumn<QString>("accountPhone");
    QTest::addColumn<int>("lessonIndex");
    QTest::addColumn<qint64>("durationMs");
    QTest::newRow("no account phone") << QString() << 0 << lessonDurationMs;
    QTest::newRow("lesson without id") << phone << 1 << lessonDurationMs;
    QTest::newRow("index beyond the list") << phone << 2 << lessonDurationMs;
    QTest::newRow("negative index") << phone << -1 << lessonDurationMs;
    QTest::newRow("zero duration") << phone << 0 << qint64(0);
}

void ProgressRecorderTest::recordNeedsLessonPhoneAndDuration()
{
    QFETCH(QString, accountPhone);
    QFETCH(int, lessonIndex);
    QFETCH(qint64, durationMs);
    // Must precede the ticks below: the new recorder starts with its own watch clock, and the 2000
    // ms have to be counted there.
    makeRecorder(accountPhone);
    m_recorder->restartWatchClock(true);
    m_clock.advance(2000);
    m_recorder->tickWatchClock(true);

    awaitTask(m_recorder->record(false, durationMs, lessonIndex, 1000));
    QVERIFY(m_queue->received.isEmpty());
    QVERIFY(m_shown.isEmpty());
    // The watched time stays for the next event.
    QCOMPARE(m_recorder->takeWatchDelta(), 2000);
}

void ProgressRecorderTest::eventsMergeWhileHandOverRuns()
{
    m_queue->holding = true;
    m_recorder->restartWatchClock(true);
    m_clock.advance(1000);
    m_recorder->tickWatchClock(true);
    // The task starts running at the call and stops at the door, so the first event has reached
    // the queue before anything is awaited.
    QCoro::Task<> first = m_recorder->record(false, lessonDurationMs, 0, 10'000);
    QCOMPARE(m_queue->received.size(), 1);

    // Two pauses of the same play session while the queue is still busy with the first.
    m_clock.advance(2000);
    m_recorder->tickWatchClock(true);
    QCoro::Task<> second = m_recorder->record(false, lessonDurationMs, 0, 12'000);
    m_recorder->restartWatchClock(true);
    m_clock.advance(3000);
    m_recorder->tickWatchClock(true);
    QCoro::Task<> third = m_recorder->record(false, lessonDurationMs, 0, 15'000);
    // Another play session of the same lesson is kept apart.
    m_page->session = QStringLiteral("ps-2");
    QCoro::Task<> fourth = m_recorder->record(false, lessonDurationMs, 0, 16'000);

    // The event held by the queue is not among the pending ones. The second and third have merged
    // into one, and the fourth stands alone because its play session differs.
    QCOMPARE(m_recorder->pendingEvents().size(), 2);
    QCOMPARE(m_queue->received.size(), 1); // one hand-over at a time
    // A caller waits until its event was handed over, so a closing page can rely on it.
    QVERIFY(!fourth.isReady());

    // Cleared before the signal: the submissions that follow the first would otherwise wait for a
    // door that has already opened.
    m_queue->holding = false;
    emit m_queue->door.opened();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    awaitTask(std::move(fourth));

    const QList<Json> &events = m_queue->received;
    QCOMPARE(events.size(), 3);
    // Merging adds the watched times, 2000 + 3000 ms, but keeps the latest position instead of
    // 12'000.
    QCOMPARE(numberOf(events[1], "watchDeltaMs"), 5000);
    QCOMPARE(numberOf(events[1], "positionMs"), 15'000);
    QCOMPARE(events[1].at("playSessionId"), "ps-1");
    QCOMPARE(events[2].at("playSessionId"), "ps-2");
    QVERIFY(m_recorder->pendingEvents().isEmpty());
}

void ProgressRecorderTest::storageWarningOnceUntilAccepted()
{
    // One entry for each of the first five recordAt() calls below. A thrown failure and a refusal
    // both leave the event pending.
    m_queue->script = {storageFailure(), storageFailure(), Json{{"success", false}, {"code", "X"}},
                       queuedAnswer(), storageFailure()};
    recordAt(1000);
    recordAt(2000);
    recordAt(3000);
    QCOMPARE(m_shown, QStringList{ProgressRecorder::storageWarningText()});
    // Refused events stay pending and merge into one.
    QCOMPARE(m_recorder->pendingEvents().size(), 1);
    QCOMPARE(m_recorder->pendingEvents().first().positionMs, 3000);

    // Empty texts are not added to m_shown, so clearing the bar leaves its size at 1.
    m_messages->clear();
    recordAt(4000); // accepted
    QVERIFY(m_recorder->pendingEvents().isEmpty());
    QCOMPARE(m_page->lessonList[0].savedPosition, milliseconds(4000));

    m_page->shown = false;
    recordAt(5000); // fails while the page is hidden: no message, and none owed
    QCOMPARE(m_shown.size(), 1);
    m_page->shown = true;
    // The five earlier entries are used up by now, so this failure meets the next record.
    m_queue->script = {storageFailure()};
    // The event accepted at 4000 allowed a new warning, and the failure on the hidden page did not
    // use it up.
    recordAt(6000);
    QCOMPARE(m_shown.size(), 2);
}

void ProgressRecorderTest::acceptedEventUpdatesLessonCatalogueAndClass_data()
{
    QTest::addColumn<QString>("signedInPhone");
    QTest::addColumn<bool>("sharedUpdated");
    QTest::newRow("same account signed in") << phone << true;
    QTest::newRow("another account signed in") << QStringLiteral("13800000002") << false;
    QTest::newRow("signed out") << QString() << false;
}

void ProgressRecorderTest::acceptedEventUpdatesLessonCatalogueAndClass()
{
    QFETCH(QString, signedInPhone);
    QFETCH(bool, sharedUpdated);
    // Holding the submission opens a gap between recording and acceptance in which the signed-in
    // account can change.
    m_queue->holding = true;
    m_queue->script = {Json{{"success", true}, {"completed", true}}};
    m_recorder->restartWatchClock(true);
    m_clock.advance(2500);
    m_recorder->tickWatchClock(true);
    QCoro::Task<> recording = m_recorder->record(false, lessonDurationMs, 0, 90'000);
    m_backend->client.setAccountPhone(signedInPhone); // changes while the queue stores it
    m_queue->holding = false;
    emit m_queue->door.opened();
    awaitTask(std::move(recording));

    const LessonRecord &lesson = m_page->lessonList[0];
    // The page's lesson is updated in each row, since it belongs to the recorder's account.
    // Catalogue and class totals are shared, so they change only while the client's phone is still
    // that account's.
    QCOMPARE(lesson.savedPosition, milliseconds(90'000));
    QCOMPARE(lesson.progressUpdatedAtMs, m_clock.nowMs());
    QVERIFY(lesson.completed);

    QCOMPARE(catalogueLesson().savedPosition, milliseconds(sharedUpdated ? 90'000 : 1000));
    QCOMPARE(catalogueLesson().completed, sharedUpdated);
    QCOMPARE(m_classLearning->value().myWatchMs(), sharedUpdated ? 2500 : 0);
}

void ProgressRecorderTest::synchronisedRecordUpdatesPage()
{
    const qint64 stored = 5000;
    LessonRecord::Changes storedAt;
    storedAt.progressUpdatedAtMs = stored;
    // Moves the lesson's update time to 5000 and leaves its position at 1000, so the records below
    // can be older or equally old.
    m_page->lessonList[0] = m_page->lessonList[0].withChanges(storedAt);
    Json delivered = {{"lessonId", "L1"}, {"positionMs", 70'000}, {"durationMs", 600'000},
                      {"occurredAtMs", stored - 1}, {"completed", true}, {"phone", toStdString(phone)}};

    // An older record keeps the position but still marks completion.
    m_recorder->onProgressSynchronised(delivered);
    QCOMPARE(m_page->lessonList[0].savedPosition, milliseconds(1000));
    QVERIFY(m_page->lessonList[0].completed);

    // With an equal time the record is no longer too old, which leaves the phone as the reason for
    // ignoring it.
    delivered["occurredAtMs"] = stored;
    delivered["phone"] = "13800000002"; // another account's record
    m_recorder->onProgressSynchronised(delivered);
    QCOMPARE(m_page->lessonList[0].savedPosition, milliseconds(1000));

    delivered["phone"] = toStdString(phone);
    // An equal time is enough for the position to be taken over; 4999 against 5000 was not.
    m_recorder->onProgressSynchronised(delivered);
    QCOMPARE(m_page->lessonList[0].savedPosition, milliseconds(70'000));
    QCOMPARE(m_page->lessonList[0].progressUpdatedAtMs, stored);
}

QTEST_GUILESS_MAIN(ProgressRecorderTest)
#include "tst_progress_recorder.moc"
