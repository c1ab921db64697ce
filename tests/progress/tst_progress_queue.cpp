/*
 * Checks the stored queue of playback progress reports: merging, delivery, retry, flush timing and
 * behaviour when the file or disk lets it down. Each test builds a Fixture, which wires real
 * ProgressQueues to a fake backend, host and clock over a temporary folder. Reports go in through
 * submit(), and the checks read the JSON file, the requests the fake transport saw and the
 * broadcast of delivered records. Whether the test signs in, and when, decides if a submit only
 * stores or also sends. FileSizeLimit makes the disk refuse a write for the one test that needs
 * it.
 */
#include "host/device_channel.h"
#include "progress/progress_queue.h"
#include "progress/progress_queues.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

const QString phone = QStringLiteral("13800000001");
// Distinctive on purpose: one test searches the raw bytes of the queue file for this text, so it
// must not occur there by chance.
const QString token = QStringLiteral("tok-secret-9f2c");
// The fake transport looks up scripted answers and recorded requests by this name, so a different
// spelling would leave sentLessons() empty.
const QString action = QStringLiteral("recordPlaybackProgressV2");
constexpr qint64 minute = 60'000;

// A wire record as the recorder builds it, keys in its order.
Json report(const char *lessonId, const char *playSessionId, qint64 watchDeltaMs,
            qint64 occurredAtMs, bool flushNow = false, qint64 positionMs = 1000)
{
    return Json{{"lessonId", lessonId},        {"courseId", "C1"},
                {"classId", "K1"},             {"positionMs", positionMs},
                {"durationMs", 2'700'000},     {"watchDeltaMs", watchDeltaMs},
                {"occurredAtMs", occurredAtMs}, {"playSessionId", playSessionId},
                {"deviceId", "DV0123456789ABCDEF"}, {"platform", "windows"},
                {"appVersion", "1.1.15"},      {"flushNow", flushNow}};
}

// An empty code leaves the key out altogether instead of storing an empty string, which is how the
// "no code" row gets a failure without any code.
Json answer(bool success, const char *code = "")
{
    Json result{{"success", success}};
    if (*code)
        result["code"] = code;
    return result;
}

// The queue of one phone over a scripted backend, a data folder in a temporary directory
// and a clock that moves only when told.
struct Fixture
{
    Fixture()
    {
        // Set before any queue can ask for its folder. A test that wants another path replaces
        // this answer before its first submit.
        host.answer(QStringLiteral("getApplicationDataPath"), dir.path());
        QObject::connect(&queues, &ProgressQueues::progressSynchronised,
                         [this](const Json &record) { broadcast.append(record); });
    }

    // Both the phone and the token are set, as an account needs both to send. Until a test calls
    // this, submitted reports only pile up in the file.
    void signIn(const QString &account = phone)
    {
        backend.client.setAccountPhone(account);
        backend.client.setSessionToken(token);
    }
    ProgressQueue &queue() { return queues.queueFor(phone); }
    // Waits for the answer to the submit, not for the flush it may have started: with a delayed
    // transport that flush is still running when this returns.
    Json submit(Json wire) { return awaitTask(queue().submit(std::move(wire))); }
    // Must match the name the queue itself uses, because some tests plant a file here before the
    // queue first loads.
    QString filePath() const { return dir.path() + "/learning/progress-" + phone + ".json"; }
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Read from disk on every call, so the checks see what was really saved and not what the queue
    // holds in memory. A missing or unparsable file gives null, which differs from an empty array:
    // comparing with Json::array() therefore also proves that the file exists.
    Json records() const { return parseJson(fileBytes()).value_or(Json()); }
    QStringList sentLessons() const
    {
        QStringList lessons;
        for (const Json &envelope : backend.transport->sentFor(action))
            lessons.append(textOf(envelope, "lessonId"));
        return lessons;
    }

    // Members are built from top to bottom, and the queues take the backend client, device and
    // clock by reference, so those three must stay declared above them. Destruction runs the other
    // way, so the queues go before what they use.
    QTemporaryDir dir;
    FakeDeviceHost host;
    DeviceChannel device{&host};
    FakeBackend backend;
    FakeClock clock;
    ProgressQueues queues{backend.client, device, clock};
    QList<Json> broadcast;
};

// While it lives, no file of this process may grow beyond `bytes`: writes past it fail
// (EFBIG) instead of raising SIGXFSZ. Permissions would not stop a test run as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qsizetype bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // The signal is ignored before the limit is lowered; in the other order a write in between
        // could end the process. The destructor undoes the two steps in reverse for the same
        // reason.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_previous;
        // Only the soft limit is lowered. A process without privileges may raise that again up to
        // the hard limit, but could not restore a lowered hard limit.
        limited.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // The destructor of a copy would lift the limit while the first object still counts on it.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

// Gives the deltas in file order, so a comparison checks the order of the records as well as their
// sums. A record without a delta shows up as -1, a value no test expects.
QList<qint64> watchDeltas(const Json &records)
{
    QList<qint64> deltas;
    for (const Json &record : records)
        deltas.append(record.value("watchDeltaMs", qint64(-1)));
    return deltas;
}

} // namespace

class ProgressQueueTest : public QObject
{
    Q_OBJECT

private slots:
    // Reports given as "lesson:session:minutes", queued while nobody is signed in.
    void mergeRule_data()
    {
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QList<qint64>>("storedMinutes");
        // 8 + 7 = 15 minutes fits in one record; 15 + 6 = 21 would pass the limit, so the third
        // report starts a record of its own.
        QTest::newRow("8+7 merge, +6 would pass 20 minutes")
            << QStringList{"L1:s1:8", "L1:s1:7", "L1:s1:6"} << QList<qint64>{15, 6};
        QTest::newRow("exactly 20 minutes still merge")
            << QStringList{"L1:s1:12", "L1:s1:8"} << QList<qint64>{20};
        // The third report merges into the first record although s2 was queued in between. The
        // merged record moves to the end, hence 1 (s2) before 2 (s1).
        QTest::newRow("another play session of the lesson")
            << QStringList{"L1:s1:1", "L1:s2:1", "L1:s1:1"} << QList<qint64>{1, 2};
        QTest::newRow("another lesson") << QStringList{"L1:s1:1", "L2:s1:1"} << QList<qint64>{1, 1};
    }

    void mergeRule()
    {
        QFETCH(QStringList, reports);
        QFETCH(QList<qint64>, storedMinutes);
        Fixture f;
        qint64 at = f.clock.nowMs();
        for (const QString &r : reports) {
            const QStringList parts = r.split(':');
            // Each report is a second newer than the one before, so every merge here takes the
            // path of a newer report. The clock itself stands still.
            const Json answer = f.submit(report(parts[0].toUtf8(), parts[1].toUtf8(),
                                                parts[2].toLongLong() * minute, at += 1000));
            QCOMPARE(answer, Json::parse(R"({"success":false,"queued":true,"msg":"学习记录已保存在本机，联网后同步"})"));
        }
        QList<qint64> expected;
        for (qint64 minutes : storedMinutes)
            expected.append(minutes * minute);
        QCOMPARE(watchDeltas(f.records()), expected);
        // Nobody is signed in, so storing a report must not lead to any request.
        QCOMPARE(f.backend.transport->sent.size(), 0);
    }

    // A damaged file may hold a stored delta beyond 64 bits: it reads as absent (never as
    // a wrapped negative number), and a sum that would overflow does not merge.
    void damagedStoredDeltaIsNeverWrapped_data()
    {
        QTest::addColumn<QByteArray>("storedDelta");
        QTest::addColumn<QList<qint64>>("deltasAfter");
        // One record is expected: the report merges into the damaged one, whose unreadable delta
        // adds nothing, so exactly one minute remains.
        QTest::newRow("float beyond 64 bits") << QByteArray("1.5e71") << QList<qint64>{minute};
        // This is 2^64 - 1, which would wrap to -1 as a signed number and make the sum 59999
        // instead of 60000.
        QTest::newRow("unsigned beyond 63 bits") << QByteArray("18446744073709551615") << QList<qint64>{minute};
        // The stored value is valid, but adding 60000 to it would overflow, so the two stay
        // separate records.
        QTest::newRow("largest whole number")
            << QByteArray("9223372036854775807") << QList<qint64>{std::numeric_limits<qint64>::max(), minute};
    }

    void damagedStoredDeltaIsNeverWrapped()
    {
        QFETCH(QByteArray, storedDelta);
        QFETCH(QList<qint64>, deltasAfter);
        Fixture f;
        QVERIFY(QDir().mkpath(f.dir.path() + "/learning"));
        QFile file(f.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"([{"eventId":"E1","lessonId":"L1","playSessionId":"s1","watchDeltaMs":)" + storedDelta
                   + R"(,"occurredAtMs":1}])");
        // Closing writes out the buffered bytes, and it has to happen before the first submit,
        // which makes the queue load this file.
        file.close();

        QCOMPARE(f.submit(report("L1", "s1", minute, f.clock.nowMs()))["queued"], true);
        QCOMPARE(watchDeltas(f.records()), deltasAfter);
    }

    void mergedRecordKeepsIdentifierAndNewerContent()
    {
        Fixture f;
        const qint64 t = f.clock.nowMs();
        f.submit(report("L1", "s1", 1000, t, false, 100));
        const Json first = f.records()[0];
        // The order counts too: the report's own keys come first as they were given, and the queue
        // appends phone and eventId behind them.
        QCOMPARE(keysOf(first),
                 QStringList({"lessonId", "courseId", "classId", "positionMs", "durationMs",
                              "watchDeltaMs", "occurredAtMs", "playSessionId", "deviceId",
                              "platform", "appVersion", "flushNow", "phone", "eventId"}));
        QVERIFY(QRegularExpression("^p\\d{16}_\\d{1,10}$").match(textOf(first, "eventId")).hasMatch());

        // A second lesson in between makes the move visible: after the next merge L2 stands at
        // index 0 and the merged L1 at index 1.
        f.submit(report("L2", "s1", 1000, t + 1));
        f.submit(report("L1", "s1", 2000, t + 5000, false, 200)); // newer: its content wins
        Json records = f.records();
        QCOMPARE(records.size(), 2u);
        QCOMPARE(records[1]["eventId"], first["eventId"]); // moved to the end, same identifier
        QCOMPARE(records[1]["positionMs"], 200);
        QCOMPARE(records[1]["occurredAtMs"], t + 5000);
        QCOMPARE(records[1]["watchDeltaMs"], 3000);

        // An older report still adds its watched time, 3000 + 500 = 3500, but its position 300 and
        // its time are dropped.
        f.submit(report("L1", "s1", 500, t + 10, false, 300)); // older than the stored one
        records = f.records();
        QCOMPARE(records[1]["positionMs"], 200);
        QCOMPARE(records[1]["occurredAtMs"], t + 5000);
        QCOMPARE(records[1]["watchDeltaMs"], 3500);
        QCOMPARE(records[1]["eventId"], first["eventId"]);

        f.submit(report("L1", "s1", 500, t + 5000, false, 400)); // as old as the stored one
        records = f.records();
        QCOMPARE(records[1]["positionMs"], 400); // a tie goes to the later report
        QCOMPARE(records[1]["occurredAtMs"], t + 5000);
        QCOMPARE(records[1]["watchDeltaMs"], 4000);
        QCOMPARE(records[1]["eventId"], first["eventId"]);
    }

    void missingOccurredAtIsTheQueueTime()
    {
        Fixture f;
        Json wire = report("L1", "s1", 1000, 0);
        // The key is removed, not set to zero, so the queue has to supply the time itself. The
        // fake clock does not move, which allows an exact comparison.
        wire.erase("occurredAtMs");
        f.submit(wire);
        QCOMPARE(f.records()[0]["occurredAtMs"], f.clock.nowMs());
        QCOMPARE(keysOf(f.records()[0]).mid(keysOf(f.records()[0]).size() - 3),
                 QStringList({"phone", "eventId", "occurredAtMs"}));
    }

    // A record that may already have reached the backend takes no further reports, and
    // neither the file nor any other place but the request holds the session token.
    void attemptedRecordIsNotMergedIntoAndTokenStaysOutOfTheFile()
    {
        Fixture f;
        f.signIn();
        // Every request fails with a code that leaves open whether the backend got the record. The
        // first submit flushes at once, as no flush ran before, and so marks its record as
        // attempted.
        f.backend.transport->answer(action, answer(false, "NETWORK_ERROR"));
        Json withToken = report("L1", "s1", 1000, f.clock.nowMs());
        withToken["sessionToken"] = "a-caller-token";
        f.submit(withToken);
        // Same lesson and session, so it would merge if the first record were unattempted. Its own
        // flush falls within five minutes of the first and sends nothing, which is why it has no
        // "attempted" mark.
        f.submit(report("L1", "s1", 1000, f.clock.nowMs()));

        const Json records = f.records();
        QCOMPARE(records.size(), 2u);
        QVERIFY(isTrue(records[0], "attempted"));
        QVERIFY(!records[1].contains("attempted"));
        // The request carries the token of the signed-in client, not the one the caller put into
        // the report.
        QCOMPARE(textOf(f.backend.transport->sentFor(action).value(0), "sessionToken"), token);
        QVERIFY(!f.fileBytes().contains(token.toUtf8()));
        QVERIFY(!f.fileBytes().contains("a-caller-token"));
        QVERIFY(!f.fileBytes().contains("sessionToken"));
    }

    void unforcedFlushWaitsFiveMinutesForcedDoesNot()
    {
        Fixture f;
        f.signIn();
        f.backend.transport->answer(action, answer(true));
        const Json delivered = f.submit(report("L1", "s1", 1000, f.clock.nowMs()));
        QVERIFY(isTrue(delivered, "success")); // an answer without waiting is handed back
        QCOMPARE(f.sentLessons(), QStringList{"L1"});

        f.clock.advance(minute);
        f.submit(report("L2", "s1", 1000, f.clock.nowMs()));
        // A flush that is skipped because it comes too early returns an empty text, the same as
        // one that succeeded.
        QCOMPARE(awaitTask(f.queue().flush()), QString());
        QCOMPARE(f.sentLessons(), QStringList{"L1"}); // a flush ran a minute ago

        // One minute has passed since the last flush; 300000 - 60000 - 1 = 239999 ms more makes
        // 299999, one short of five minutes. The next single millisecond reaches the limit and L2
        // goes out.
        f.clock.advance(5 * minute - minute - 1);
        awaitTask(f.queue().flush());
        QCOMPARE(f.sentLessons(), QStringList{"L1"});
        f.clock.advance(1);
        awaitTask(f.queue().flush());
        QCOMPARE(f.sentLessons(), QStringList({"L1", "L2"}));

        f.clock.advance(minute);
        f.submit(report("L3", "s1", 1000, f.clock.nowMs(), /*flushNow*/ true));
        QCOMPARE(f.sentLessons(), QStringList({"L1", "L2", "L3"}));
        QCOMPARE(f.records(), Json::array());
    }

    // Three records queued offline, then one forced flush whose first send gets `code`.
    void firstAnswerDecidesWhatHappensNext_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rejected");
        for (const char *code : {"INVALID_EVENT", "INVALID_EVENT_TIME", "INVALID_PROGRESS",
                                 "INVALID_PLAY_SESSION", "LESSON_NOT_FOUND"})
            QTest::newRow(code) << QString(code) << true;
        // These failures say nothing against the record itself, so it stays in line for another
        // try. A failure without a code is treated the same way.
        for (const char *code : {"NETWORK_ERROR", "SESSION_INVALID", "SERVER_ERROR", ""})
            QTest::newRow(*code ? code : "no code") << QString(code) << false;
    }

    void firstAnswerDecidesWhatHappensNext()
    {
        QFETCH(QString, code);
        QFETCH(bool, rejected);
        Fixture f;
        // Queued before signing in, so no flush has run yet and all three records wait,
        // unattempted, for the forced one below.
        for (const char *lesson : {"L1", "L2", "L3"})
            f.submit(report(lesson, "s1", 1000, f.clock.nowMs()));
        f.signIn();
        // The queued answer serves the first request only; the standing answer below accepts those
        // that follow.
        f.backend.transport->enqueue(action, answer(false, code.toUtf8().constData()));
        f.backend.transport->answer(action, answer(true));

        QCOMPARE(awaitTask(f.queue().flush(true)), QString());
        const Json records = f.records();
        if (rejected) {
            // Kept and marked, and the rest of the queue goes out in the same flush.
            QCOMPARE(f.sentLessons(), QStringList({"L1", "L2", "L3"}));
            QCOMPARE(records.size(), 1u);
            QVERIFY(isTrue(records[0], "rejected"));
            QCOMPARE(textOf(records[0], "errorCode"), code);
            awaitTask(f.queue().flush(true));
            QCOMPARE(f.sentLessons().size(), 3); // never sent again
        } else {
            // The flush stops at the record; nothing after it overtakes it.
            QCOMPARE(f.sentLessons(), QStringList{"L1"});
            QCOMPARE(watchDeltas(records).size(), 3);
            QVERIFY(isTrue(records[0], "attempted"));
            awaitTask(f.queue().flush(true));
            // L1 appears twice because the second flush starts again at the record that failed and
            // only then goes on to L2 and L3.
            QCOMPARE(f.sentLessons(), QStringList({"L1", "L1", "L2", "L3"}));
            QCOMPARE(f.records(), Json::array());
        }
        // One broadcast for each delivered record: L2 and L3 when L1 was rejected, all three when
        // L1 got through on the second try.
        QCOMPARE(f.broadcast.size(), 2 + int(!rejected));
    }

    void signOutOrSwitchStopsARunningFlush_data()
    {
        QTest::addColumn<QString>("phoneAfter");
        QTest::addColumn<QString>("tokenAfter");
        QTest::newRow("sign-out") << QString() << QString();
        // Here a valid sign-in exists after the switch, so the flush must notice that the account
        // is a different one; otherwise L2 would go out under the wrong account.
        QTest::newRow("another account") << "13800000002" << "tok-other";
    }

    void signOutOrSwitchStopsARunningFlush()
    {
        QFETCH(QString, phoneAfter);
        QFETCH(QString, tokenAfter);
        Fixture f;
        for (const char *lesson : {"L1", "L2"})
            f.submit(report(lesson, "s1", 1000, f.clock.nowMs()));
        f.signIn();
        f.backend.transport->answer(action, answer(true));
        f.backend.transport->delay = std::chrono::milliseconds(2);
        // Runs while the first request is still unanswered, so the account changes in the middle
        // of the flush. The success that follows must still remove L1, while L2 must not be sent.
        f.backend.transport->setBeforeAnswer([&](const Json &) {
            f.backend.client.setAccountPhone(phoneAfter);
            f.backend.client.setSessionToken(tokenAfter);
        });
        awaitTask(f.queue().flush(true));
        QCOMPARE(f.sentLessons(), QStringList{"L1"});
        QCOMPARE(f.records().size(), 1u); // the delivered one left, the other waits
    }

    void submitAnswersQueuedWhileItsFlushIsStillSending()
    {
        Fixture f;
        f.signIn();
        Json accepted = answer(true);
        accepted["completed"] = true;
        accepted["positionMs"] = 999;
        f.backend.transport->answer(action, accepted);
        // The delay keeps the answer from arriving at once, so submit() returns "queued" instead
        // of handing the backend's answer back.
        f.backend.transport->delay = std::chrono::milliseconds(3);

        const Json answer = f.submit(report("L1", "s1", 1000, f.clock.nowMs(), true));
        QCOMPARE(answer["queued"], true);
        QCOMPARE(textOf(answer, "msg"), ProgressQueue::queuedText);
        QCOMPARE(awaitTask(f.queue().flush(true)), QString()); // joins the running flush
        QCOMPARE(f.sentLessons(), QStringList{"L1"});
        QCOMPARE(f.records(), Json::array());

        // The broadcast record combines the stored record with the backend's answer: lesson and
        // phone come from the first, "completed" from the second, and position 999 replaces the
        // reported 1000.
        QCOMPARE(f.broadcast.size(), 1);
        const Json &record = f.broadcast[0];
        QCOMPARE(textOf(record, "lessonId"), QString("L1"));
        QCOMPARE(textOf(record, "phone"), phone);
        QCOMPARE(record["positionMs"], 999); // the answer's values win
        QVERIFY(isTrue(record, "completed"));
        QVERIFY(!record.contains("sessionToken"));
    }

    // Each failure goes to its own submit; a queue waiting for its folder takes the reports
    // in the order they came.
    void operationsRunOneAfterAnotherInOrder()
    {
        Fixture f;
        // With the folder held back, all three submits are under way before the queue can store
        // anything, so their order has to be kept while they wait.
        f.host.hold(QStringLiteral("getApplicationDataPath"));
        // An array is not a valid report. Its failure must reach this task alone and leave the two
        // behind it unharmed.
        auto invalid = f.queue().submit(Json::array());
        auto first = f.queue().submit(report("L1", "s1", 1000, f.clock.nowMs()));
        auto second = f.queue().submit(report("L2", "s1", 1000, f.clock.nowMs()));
        f.host.release(QStringLiteral("getApplicationDataPath"));
        QCOMPARE(awaitTask(std::move(invalid))["queued"], false);
        QCOMPARE(awaitTask(std::move(first))["queued"], true);
        QCOMPARE(awaitTask(std::move(second))["queued"], true);
        // The folder is asked for once and shared by all waiting operations.
        QCOMPARE(f.host.callsOf(QStringLiteral("getApplicationDataPath")).size(), 1);
        const Json records = f.records();
        QCOMPARE(textOf(records[0], "lessonId"), QString("L1"));
        QCOMPARE(textOf(records[1], "lessonId"), QString("L2"));
    }

    void storageFailures_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("dataPath"); // "<temp>" for the test's folder
        QTest::addColumn<QString>("message");
        const QString temp = QStringLiteral("<temp>");
        // The phone becomes part of a file name, so only a plain number may pass. The rows cover a
        // digit too few and too many, a wrong first digit, a letter, a trailing newline that a
        // pattern ending in $ can let through, a path, and full-width digits that a Unicode digit
        // test would accept.
        for (const char *bad : {"1380000000", "138000000012", "23800000001", "1380000000a",
                                "13800000001\n", "1380000/../1", "１３８００００００００１"})
            QTest::newRow(qPrintable("phone " + QString(bad).replace('\n', "\\n")))
                << QString(bad) << temp << QString("无效账号");
        QTest::newRow("no data path") << phone << QString() << QString("应用存储不可用");
        QTest::newRow("relative data path") << phone << "data" << QString("应用存储不可用");
    }

    void storageFailures()
    {
        QFETCH(QString, account);
        QFETCH(QString, dataPath);
        QFETCH(QString, message);
        Fixture f;
        if (dataPath != "<temp>")
            f.host.answer(QStringLiteral("getApplicationDataPath"), dataPath);
        ProgressQueue &queue = f.queues.queueFor(account);
        // The second round shows that a failed start does not leave the queue in a state that
        // answers differently or claims to have stored something.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Json answer = awaitTask(queue.submit(report("L1", "s1", 1000, f.clock.nowMs())));
            QCOMPARE(answer["success"], false);
            QCOMPARE(answer["queued"], false);
            QCOMPARE(textOf(answer, "msg"), message);
        }
        // Signed in with the same account, so the flush cannot fail merely because nobody is
        // signed in.
        f.signIn(account);
        QVERIFY(!awaitTask(queue.flush(true)).isEmpty());
        QCOMPARE(f.backend.transport->sent.size(), 0);
        QCOMPARE(QDir(f.dir.path() + "/learning").entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A corrupt file would refuse every report: it is kept under a time-stamped name, a
    // fresh queue takes the report, and the student is told once.
    void corruptFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("fileContent");
        // Only the first and last of these are broken JSON. The others parse but are not an array
        // made up of objects alone, and one bad element spoils the whole file.
        for (const char *corrupt : {"not json", "{}", "[1]", "[{\"a\":1},null]", "[{\"a\":1}"})
            QTest::newRow(corrupt) << QByteArray(corrupt);
        // Well-formed JSON, 102 levels deep (100 arrays inside an object inside an array), so only
        // a limit on depth can turn it down.
        QTest::newRow("nested too deep") << "[{\"a\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}]";
    }

    void corruptFileIsSetAside()
    {
        QFETCH(QByteArray, fileContent);
        Fixture f;
        QVERIFY(QDir().mkpath(f.dir.path() + "/learning"));
        QFile file(f.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
        file.close();
        // Attached before the first submit, because the file is loaded, and the signal sent,
        // during that call.
        QSignalSpy told(&f.queues, &ProgressQueues::queueFileSetAside);

        QCOMPARE(f.submit(report("L1", "s1", 1000, f.clock.nowMs()))["queued"], true);
        QCOMPARE(f.submit(report("L2", "s1", 1000, f.clock.nowMs()))["queued"], true);

        QCOMPARE(told.size(), 1);
        QCOMPARE(f.records().size(), 2u);
        // The fake clock has not moved since the file was set aside, so the same instant gives the
        // same stamp, down to the millisecond.
        const QString stamp = QDateTime::fromMSecsSinceEpoch(f.clock.nowMs()).toString("yyyyMMdd-HHmmss-zzz");
        QFile kept(f.dir.path() + "/learning/progress-" + phone + ".corrupt-" + stamp + ".json");
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
        QCOMPARE(kept.readAll(), fileContent);
    }

    // Temporary files of saves that a crash interrupted do not pile up.
    void leftoversOfInterruptedSavesAreRemoved()
    {
        Fixture f;
        const QString learning = f.dir.path() + "/learning";
        QVERIFY(QDir().mkpath(learning));
        const QStringList leftovers{"progress-" + phone + ".json.aB3dE9.tmp", "progress-" + phone + ".json.tmp"};
        const QString otherAccount = "progress-13900000002.json.Zz9Yy8.tmp";
        for (const QString &name : leftovers + QStringList{otherAccount}) {
            QFile file(learning + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[{\"half");
        }
        f.submit(report("L1", "s1", 1000, f.clock.nowMs()));
        // Three files were planted; the two leftovers go and the queue file is added, which leaves
        // 3 - 2 + 1 = 2. The temporary file of the other account may belong to a save in progress
        // and must stay.
        QCOMPARE(QDir(learning).entryList(QDir::Files).size(), 2);
        QVERIFY(QFile::exists(learning + "/" + otherAccount));
    }

    // A save never writes through a name another writer may use at the same time: a folder
    // standing at the old fixed temporary name (another writer's save in progress, which
    // stops root too) leaves saving untouched.
    void savesShareNoTemporaryName()
    {
        Fixture f;
        const QString fixedName = f.filePath() + ".tmp";
        QVERIFY(QDir().mkpath(fixedName));

        QCOMPARE(f.submit(report("L1", "s1", 1000, f.clock.nowMs()))["queued"], true);
        // A second save matters because this one replaces an existing file, whereas the first
        // created it.
        QCOMPARE(f.submit(report("L2", "s1", 2000, f.clock.nowMs() + 1))["queued"], true);
        QCOMPARE(watchDeltas(f.records()), QList<qint64>({1000, 2000}));
        QVERIFY(QFileInfo(fixedName).isDir());
    }

    // The disk refuses the write (a file size limit stops root too): the report fails, the
    // file and the records in memory stay as they were, and no temporary file is left.
    void failedSaveRollsBack()
    {
        Fixture f;
        f.submit(report("L1", "s1", 1000, f.clock.nowMs()));
        const QByteArray before = f.fileBytes();
        {
            // The limit equals the present file size, so the old content would still fit but a
            // file with one more record cannot be written.
            const FileSizeLimit limit(before.size());
            const Json failed = f.submit(report("L9", "s1", 5000, f.clock.nowMs() + 1));
            QCOMPARE(failed["queued"], false);
            QCOMPARE(failed["code"], "PROGRESS_NOT_STORED");
        }
        QCOMPARE(f.fileBytes(), before);
        QCOMPARE(QDir(f.dir.path() + "/learning").entryList(QDir::Files),
                 QStringList{"progress-" + phone + ".json"});

        // Each save writes the whole list, so if the failed L9 had stayed in memory, its 5000
        // would turn up in the file now.
        f.submit(report("L2", "s1", 2000, f.clock.nowMs() + 2));
        QCOMPARE(watchDeltas(f.records()), QList<qint64>({1000, 2000}));
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the awaited tasks and delayed
// answers need, but no GUI. The include after it is required because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(ProgressQueueTest)
#include "tst_progress_queue.moc"
