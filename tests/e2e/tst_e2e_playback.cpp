#include "backend/https_transport.h"
#include "support/server_process.h"
#include "support/server_student.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString phone = ServerStudent::phone;

// The HTTPS transport to wherever the server listens now; a restarted server listens on a
// new port.
class ServerTransport final : public BackendTransport
{
public:
    void connectTo(const QUrl &endpoint)
    {
        HttpsTransport::Settings settings;
        settings.endpoint = endpoint;
        settings.extraCaFile = TestPki::caFile();
        settings.connectTimeout = 3s;
        m_inner = std::make_unique<HttpsTransport>(settings);
    }
    QCoro::Task<Json> exchange(Json envelope) override { return m_inner->exchange(std::move(envelope)); }

private:
    std::unique_ptr<HttpsTransport> m_inner;
};

// The demo student around the real engine, over a transport that follows the server to its
// new port after a restart.
struct Client : ServerStudent
{
    explicit Client(ServerProcess &server) : Client(server, new ServerTransport) {}
    Client(ServerProcess &server, ServerTransport *transport)
        : ServerStudent(std::unique_ptr<BackendTransport>(transport))
        , transport(transport)
    {
        transport->connectTo(server.endpoint());
    }

    bool waitUntilReady(int timeoutMs = 30000)
    {
        return QTest::qWaitFor([this] { return controller->ready() || controller->hasError(); }, timeoutMs)
            && controller->ready();
    }

    ServerTransport *transport;
};

// The progress the server keeps for a lesson, as listMyCourses gives it; null when none.
Json lessonProgress(BackendClient &backend, const char *courseId, const char *lessonId)
{
    const Json answer = QCoro::waitFor(backend.call(QStringLiteral("listMyCourses")));
    for (const Json &course : answer.value("courses", Json::array())) {
        if (course.value("id", "") != courseId)
            continue;
        for (const Json &lesson : course.value("lessons", Json::array())) {
            if (lesson.value("id", "") == lessonId)
                return lesson.value("progress", Json());
        }
    }
    return Json();
}

// The account's watched time in its class's course, as the class ranking counts it.
qint64 classWatchMs(BackendClient &backend)
{
    const Json answer = QCoro::waitFor(backend.call(QStringLiteral("listClassLearningStats")));
    return answer.value("classLearning", Json::object()).value("myWatchMs", qint64(-1));
}

QStringList serverArguments()
{
    return {QStringLiteral("--seed-demo"), QStringLiteral("--enable-test-actions"),
            QStringLiteral("--media-dir"), qEnvironmentVariable("VELTRANO_TEST_MEDIA")};
}

// Sets a rate and notes whether the engine refused it.
QCoro::Task<> setRateNotingRefusal(PlayerEngineController &controller, double rate, bool &refused)
{
    try {
        co_await controller.setRate(rate);
    } catch (const VideoEngineError &) {
        refused = true;
    }
}

} // namespace

// Lessons played by the real engine from the reference backend's signed media, and their
// progress carried through the offline queue to the server.
class TstE2ePlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mp4PlaysWithSubtitlesAndSeeks();
    void hlsOnlyLessonPlays();
    void failingMp4SwitchesToTheHlsBackup();
    void ratesPlayOnTheRealEngine();
    void pauseSendsTheProgressReportAtOnce();
    void queuedProgressReachesTheServerOnceItIsBack();

private:
    ServerProcess m_server;
};

void TstE2ePlayback::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("VELTRANO_TEST_MEDIA") + "/C27-COMM-L01"),
             "the make-test-media fixture did not run");
    QVERIFY2(m_server.start(serverArguments()), qPrintable(m_server.errorString()));
}

void TstE2ePlayback::mp4PlaysWithSubtitlesAndSeeks()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    PlayerEngineController &controller = client.open(QStringLiteral("C27-COMM"), QStringLiteral("C27-COMM-L01"));
    QVERIFY(client.waitUntilReady());

    VideoEngine *engine = controller.engine();
    QVERIFY(qAbs(engine->duration().count() - 20000) < 1000);
    QCOMPARE(engine->videoSize(), QSize(640, 360));
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("已鉴权"));
    QVERIFY(!controller.backupUrl().isEmpty());
    QVERIFY2(controller.subtitles()->status().startsWith(QStringLiteral("字幕 ")), qPrintable(controller.subtitles()->status()));

    QCoro::connect(controller.seek()->seekTo(12s), &controller, [] {});
    QVERIFY(QTest::qWaitFor([&] { return !controller.seek()->seeking(); }, 10000));
    QVERIFY(qAbs(engine->position().count() - 12000) < 1500);
    // mpv reports the resumed play a moment after the seek loop asks for it.
    QVERIFY(QTest::qWaitFor([&] { return engine->isPlaying(); }, 5000));

    const QByteArray frame = QCoro::waitFor(engine->grabFrame(160, 90));
    QCOMPARE(frame.size(), 160 * 90 * 4);
    QVERIFY(std::any_of(frame.begin(), frame.end(), [](char byte) { return quint8(byte) > 40; }));
}

void TstE2ePlayback::hlsOnlyLessonPlays()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    PlayerEngineController &controller = client.open(QStringLiteral("C27-COMM"), QStringLiteral("C27-COMM-L03"));
    QVERIFY(client.waitUntilReady());
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("HLS"));
    QVERIFY(controller.backupUrl().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return controller.engine()->position() > 1s; }, 10000));
}

void TstE2ePlayback::failingMp4SwitchesToTheHlsBackup()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    const Json fault = QCoro::waitFor(client.backend.call(
        QStringLiteral("setMediaFault"),
        Json{{"lessonId", "C27-COMM-L04"}, {"fault", "404"}, {"format", "mp4"}}));
    QVERIFY(isTrue(fault, "success"));

    PlayerEngineController &controller = client.open(QStringLiteral("C27-COMM"), QStringLiteral("C27-COMM-L04"));
    QVERIFY(client.waitUntilReady());
    QVERIFY(controller.onBackupSource());
    QCOMPARE(controller.sourceStatusLabel(), QStringLiteral("安全备源"));
}

// The refusal of a rate is covered with the scripted engine; mpv plays every offered rate.
void TstE2ePlayback::ratesPlayOnTheRealEngine()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    PlayerEngineController &controller = client.open(QStringLiteral("C27-COMM"), QStringLiteral("C27-COMM-L02"));
    QVERIFY(client.waitUntilReady());
    for (double rate : {0.5, 0.75, 1.25, 2.0, 3.0}) {
        bool refused = false;
        QCoro::connect(setRateNotingRefusal(controller, rate, refused), &controller, [] {});
        QVERIFY2(QTest::qWaitFor([&] { return qAbs(controller.engine()->playbackSpeed() - rate) < 0.001; }, 3000),
                 qPrintable(QStringLiteral("asked for %1, the engine plays at %2")
                                .arg(rate)
                                .arg(controller.engine()->playbackSpeed())));
        QVERIFY(!refused);
    }
}

// mpv takes a pause on its own thread and reports it later; the report made at the pause
// still goes out at once instead of waiting for the queue's five-minute gate.
void TstE2ePlayback::pauseSendsTheProgressReportAtOnce()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    QList<qint64> delivered;
    connect(&client.queues, &ProgressQueues::progressSynchronised, this,
            [&](const Json &record) { delivered.append(record.value("positionMs", qint64(0))); });
    PlayerEngineController &controller = client.open(QStringLiteral("C27-COMM"), QStringLiteral("C27-COMM-L01"));
    QVERIFY(client.waitUntilReady());
    // The first report while playing starts the queue's only upload of the next five minutes.
    QVERIFY(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return controller.engine()->position() > 3s; }, 10000));
    QCOMPARE(client.submitted.last()["flushNow"].get<bool>(), false);

    const qsizetype before = client.submitted.size();
    controller.requestTogglePlay();
    QVERIFY(QTest::qWaitFor([&] { return client.submitted.size() > before; }, 5000));
    const Json &report = client.submitted.at(before);
    QCOMPARE(report["flushNow"].get<bool>(), true);
    const qint64 pausedAt = report["positionMs"].get<qint64>();
    QVERIFY(QTest::qWaitFor([&] { return delivered.contains(pausedAt); }, 10000));
    QVERIFY(!controller.engine()->isPlaying());
    QCOMPARE(controller.playPauseLabel(), QStringLiteral("播放"));
}

void TstE2ePlayback::queuedProgressReachesTheServerOnceItIsBack()
{
    Client client(m_server);
    QVERIFY(client.signIn());
    // Three plays of the lesson, as three study pages would have authorised them.
    QList<std::string> playSessions;
    for (int i = 0; i < 3; ++i) {
        const Json authorised = QCoro::waitFor(client.backend.call(
            QStringLiteral("authPlayback"), Json{{"phone", toStdString(phone)}, {"lessonId", "C27-COMM-L09"}}));
        playSessions.append(authorised.value("playSessionId", ""));
        QVERIFY(!playSessions.last().empty());
    }
    const Json progressBefore = lessonProgress(client.backend, "C27-COMM", "C27-COMM-L09");
    const qint64 lessonWatchBefore =
        progressBefore.is_object() ? progressBefore.value("totalWatchMs", qint64(0)) : 0;
    const qint64 classWatchBefore = classWatchMs(client.backend);
    QVERIFY(classWatchBefore >= 0);

    m_server.stop();
    ProgressQueue &queue = client.queues.queueFor(phone);
    const qint64 now = Clock::system().nowMs();
    for (int i = 0; i < 3; ++i) {
        // Another play session each, so that the three reports stay three records.
        const Json answer = QCoro::waitFor(queue.submit(Json{
            {"lessonId", "C27-COMM-L09"}, {"courseId", "C27-COMM"}, {"classId", ""},
            {"positionMs", 60000 + i * 15000}, {"durationMs", 240000}, {"watchDeltaMs", 15000},
            {"occurredAtMs", now - 60000 + i * 1000}, {"playSessionId", playSessions.at(i)},
            {"deviceId", "DV00C0FFEE00C0FFEE"}, {"platform", "windows"}, {"appVersion", "1.1.15"},
            {"flushNow", true}}));
        QVERIFY(isTrue(answer, "queued"));
    }
    QTest::qWait(200); // the forced flushes the submits started meet a stopped server
    QFile file(client.dataDir.filePath("learning/progress-" + phone + ".json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(parseJson(file.readAll())->size(), 3u);
    file.close();

    QVERIFY2(m_server.start(serverArguments()), qPrintable(m_server.errorString()));
    client.transport->connectTo(m_server.endpoint());
    QList<qint64> delivered;
    connect(&client.queues, &ProgressQueues::progressSynchronised, this, [&](const Json &record) {
        delivered.append(record.value("positionMs", qint64(0)));
    });
    QCOMPARE(QCoro::waitFor(queue.flush(true)), QString());
    QCOMPARE(delivered, (QList<qint64>{60000, 75000, 90000}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(parseJson(file.readAll())->size(), 0u);

    // The server keeps the newest position and counts the watched time once.
    const Json progress = lessonProgress(client.backend, "C27-COMM", "C27-COMM-L09");
    QVERIFY2(progress.is_object(), progress.dump().c_str());
    QCOMPARE(progress.value("positionMs", qint64(-1)), qint64(90000));
    QCOMPARE(progress.value("totalWatchMs", qint64(-1)), lessonWatchBefore + 3 * 15000);
    QCOMPARE(classWatchMs(client.backend), classWatchBefore + 3 * 15000);
}

QTEST_MAIN(TstE2ePlayback)
#include "tst_e2e_playback.moc"
