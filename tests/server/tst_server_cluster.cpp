#include "support/async_test.h"
#include "support/server_process.h"

#include "server/accounts/password_attempts.h"

#include <QtTest>
#include <memory>

// Two server processes on one PostgreSQL database, as behind a balancer: they start at once
// (one migrates and seeds), a capture request or a progress report sent to both at once
// counts once, a password flood spread over both meets one back-off, and the capture job
// of an instance killed mid-render is finished by the other.
using server::PasswordAttempts;

class TstServerCluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void instancesStartingTogetherSeedOnce();
    void sameCaptureRequestIsChargedOnce();
    void sameProgressReportIsStoredOnce();
    void passwordFloodOverBothMeetsOneBackOff();
    void captureJobOfAKilledInstanceIsFinishedByTheOther();

private:
    Json call(ServerProcess &server, const char *action, Json data = Json::object());

    static constexpr const char *phone = "13800000001";
    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    std::shared_ptr<TestDatabase> m_database = std::make_shared<TestDatabase>();
    ServerProcess m_first{m_database};
    ServerProcess m_second{m_database};
    QString m_token;
};

namespace {

// Sends each envelope to its server, all at once, each on its own connection, and gives the
// answers in order.
QCoro::Task<QList<Json>> together(QList<std::pair<BackendTransport *, Json>> exchanges)
{
    std::vector<QCoro::Task<Json>> inFlight;
    for (auto &[transport, envelope] : exchanges)
        inFlight.push_back(transport->exchange(std::move(envelope)));
    QList<Json> answers;
    for (QCoro::Task<Json> &answer : inFlight)
        answers.append(co_await std::move(answer));
    co_return answers;
}

} // namespace

void TstServerCluster::initTestCase()
{
    QVERIFY2(m_database->isShared(), "the cluster test runs on PostgreSQL");
}

void TstServerCluster::instancesStartingTogetherSeedOnce()
{
    const QStringList arguments = {"--seed-demo", "--enable-test-actions", "--media-dir",
                                   qEnvironmentVariable("VELTRANO_TEST_MEDIA")};
    m_first.launch(arguments);
    m_second.launch(arguments);
    QVERIFY2(m_first.waitUntilListening(), qPrintable(m_first.errorString()));
    QVERIFY2(m_second.waitUntilListening(), qPrintable(m_second.errorString()));

    // One demo seed: every demo phone once, the one configuration row set once.
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM accounts WHERE phone = ?", {phone}),
             QStringList{"1"});
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM watermark_policy"), QStringList{"1"});

    // A session opened on one instance is good on the other.
    m_token = textOf(m_first.post({{"action", "loginAppAccount"},
                                   {"phone", phone},
                                   {"password", "study2027"},
                                   {"deviceId", testDevice},
                                   {"platform", "windows"}})
                         .json,
                     "sessionToken");
    QVERIFY(!m_token.isEmpty());
    QVERIFY(isTrue(call(m_second, "listMyCourses"), "success"));
}

Json TstServerCluster::call(ServerProcess &server, const char *action, Json data)
{
    data["action"] = action;
    data["sessionToken"] = toStdString(m_token);
    data["deviceId"] = testDevice;
    data["phone"] = phone;
    return server.post(data).json;
}

void TstServerCluster::sameCaptureRequestIsChargedOnce()
{
    const std::unique_ptr<BackendTransport> toFirst = clientTransportTo(m_first);
    const std::unique_ptr<BackendTransport> toSecond = clientTransportTo(m_second);
    const char *lesson = "C27-COMM-L01"; // local captures, five per account
    for (int round = 1; round <= 4; ++round) {
        Json request = {{"action", "createLessonCapture"}, {"sessionToken", toStdString(m_token)},
                        {"deviceId", testDevice},          {"phone", phone},
                        {"lessonId", lesson},              {"localCapture", true},
                        {"positionMs", 1000 * round},
                        {"captureRequestId", QStringLiteral("c_cluster_%1").arg(round).toStdString()}};
        const QList<Json> answers =
            awaitTask(together({{toFirst.get(), request}, {toSecond.get(), request}}));
        QVERIFY2(isTrue(answers.at(0), "success"), answers.at(0).dump().c_str());
        QCOMPARE(answers.at(1), answers.at(0));
        QCOMPARE(answers.at(0).at("remaining"), 5 - round);
    }
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM captures WHERE request_id LIKE ? AND charged = 1",
                                   {QStringLiteral("c_cluster_%")}),
             QStringList{"4"});
}

void TstServerCluster::sameProgressReportIsStoredOnce()
{
    const Json play = call(m_first, "authPlayback", {{"lessonId", "C27-COMM-L03"}});
    QVERIFY2(isTrue(play, "success"), play.dump().c_str());
    const std::unique_ptr<BackendTransport> toFirst = clientTransportTo(m_first);
    const std::unique_ptr<BackendTransport> toSecond = clientTransportTo(m_second);
    constexpr int reports = 6;
    for (int i = 1; i <= reports; ++i) {
        Json report = {{"action", "recordPlaybackProgressV2"},
                       {"sessionToken", toStdString(m_token)},
                       {"deviceId", testDevice},
                       {"phone", phone},
                       {"eventId", QStringLiteral("ev-cluster-%1").arg(i).toStdString()},
                       {"lessonId", "C27-COMM-L03"},
                       {"playSessionId", play.at("playSessionId")},
                       {"positionMs", 5000 * i},
                       {"durationMs", 60'000},
                       {"watchDeltaMs", 5000},
                       {"occurredAtMs", QDateTime::currentMSecsSinceEpoch()}};
        const QList<Json> answers =
            awaitTask(together({{toFirst.get(), report}, {toSecond.get(), report}}));
        QVERIFY2(isTrue(answers.at(0), "success"), answers.at(0).dump().c_str());
        QCOMPARE(answers.at(1), answers.at(0));
    }
    // Each report once, and its watched time once.
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM progress_events WHERE event_id LIKE ?",
                                   {QStringLiteral("ev-cluster-%")}),
             QStringList{QString::number(reports)});
    QCOMPARE(m_database->columnOne("SELECT watched_ms FROM play_sessions WHERE play_session_id = ?",
                                   {QString::fromStdString(play.at("playSessionId").get<std::string>())}),
             QStringList{QString::number(reports * 5000)});
}

void TstServerCluster::passwordFloodOverBothMeetsOneBackOff()
{
    const std::unique_ptr<BackendTransport> toFirst = clientTransportTo(m_first);
    const std::unique_ptr<BackendTransport> toSecond = clientTransportTo(m_second);
    // Wrong passwords for one phone, half to each instance, all at once.
    QList<std::pair<BackendTransport *, Json>> flood;
    for (int i = 0; i < 12; ++i) {
        flood.append({i % 2 ? toSecond.get() : toFirst.get(),
                      {{"action", "loginAppAccount"},
                       {"phone", "13800000002"},
                       {"password", QStringLiteral("guess-%1").arg(i).toStdString()},
                       {"deviceId", "DV00000000000000F1"},
                       {"platform", "windows"}}});
    }
    QMap<QString, int> codes;
    for (const Json &answer : awaitTask(together(flood)))
        ++codes[textOf(answer, "code")];
    // The phone's free attempts were checked, once in all, and the rest wait.
    const QMap<QString, int> expected{{"INVALID_CREDENTIALS", PasswordAttempts::freeAttempts},
                                      {"TOO_MANY_ATTEMPTS", 12 - PasswordAttempts::freeAttempts}};
    QCOMPARE(codes, expected);
}

void TstServerCluster::captureJobOfAKilledInstanceIsFinishedByTheOther()
{
    const char *lesson = "C27-COMM-L02"; // cloud captures
    // The first instance claims the job and starts its render, which makes no progress.
    QVERIFY(isTrue(m_first.post({{"action", "setCaptureFault"}, {"lessonId", lesson}, {"fault", "stall"}}).json,
                   "success"));
    const Json charged = call(m_first, "createLessonCapture",
                              {{"lessonId", lesson}, {"positionMs", 4000}, {"localCapture", false},
                               {"captureRequestId", "c_cluster_cloud"}});
    const QString jobId = textOf(charged, "jobId");
    QVERIFY2(!jobId.isEmpty(), charged.dump().c_str());
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM captures WHERE job_id = ?"
                                   " AND claimed_by IS NOT NULL AND render_started_at_ms IS NOT NULL",
                                   {jobId}),
             QStringList{"1"});
    m_first.kill();

    // Its lease runs out (the other instance's clock moves past it), and the other
    // instance renders the job, once.
    QVERIFY(isTrue(m_second.post({{"action", "advanceServerClock"}, {"ms", 61'000}}).json, "success"));
    const auto state = [&] { return textOf(call(m_second, "getLessonCapture", {{"jobId", toStdString(jobId)}}), "state"); };
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("done"), 60'000);
    QCOMPARE(m_database->columnOne("SELECT COUNT(*) FROM captures c JOIN accounts a ON a.id = c.account_ref"
                                   " JOIN lessons l ON l.id = c.lesson_ref"
                                   " WHERE a.phone = ? AND l.lesson_id = ? AND c.charged = 1",
                                   {phone, lesson}),
             QStringList{"1"});
}

QTEST_GUILESS_MAIN(TstServerCluster)
#include "tst_server_cluster.moc"
