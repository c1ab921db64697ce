/*
 * Runs BackendClient against a scripted transport and checks the envelopes it sends, when it sends
 * a second time, when it reports an expired session and what it logs. init() builds a new client
 * for each row and swaps its sleep for one that records the pause and returns at once, so retries
 * take no real time. A test scripts answers for an action, awaits call(), then inspects the
 * result, the sent envelopes, the recorded pauses or the request log.
 */
#include "backend/backend_client.h"
#include "support/fake_transport.h"
#include "support/async_test.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <set>

namespace {

using std::chrono::milliseconds;

Json json(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

// Replaces the real retry pause: a task that is finished as soon as it runs.
QCoro::Task<> noWait()
{
    co_return;
}

const QByteArray retryableFailure =
    R"({"success":false,"code":"SERVICE_UNAVAILABLE","retryable":true})";

} // namespace

class BackendClientTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void envelope_data();
    void envelope();
    void requestIdentifier();

    void retryPolicy_data();
    void retryPolicy();
    void retryableReadActions_data();
    void retryableReadActions();
    void retryPauseIsRandomWithinRange();

    void sessionExpired_data();
    void sessionExpired();

    void logEntry_data();
    void logEntry();
    void logKeepsTheLast50Calls();

private:
    std::unique_ptr<BackendClient> m_client;
    // Points into the transport that m_client owns, so it is valid only until init() replaces the
    // client.
    FakeTransport *m_fake = nullptr;
    std::vector<milliseconds> m_pauses;
};

// Qt Test calls this before each test function and each data row, so no scripted answer, token or
// log entry carries over.
void BackendClientTest::init()
{
    auto transport = std::make_unique<FakeTransport>();
    m_fake = transport.get();
    m_client = std::make_unique<BackendClient>(std::move(transport));
    m_pauses.clear();
    m_client->setSleep([this](milliseconds pause) {
        m_pauses.push_back(pause);
        return noWait();
    });
}

// Each row gives a call's action, the caller's fields, the client's token and version, and the
// whole envelope expected. The rows expect the order action, caller's fields, sessionToken,
// requestId, progressProtocol, deferLearningStats for some actions, appVersion.
void BackendClientTest::envelope_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("sessionToken");
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QByteArray>("expected"); // "<id>" stands for the generated identifier

    // An empty token is still sent, but an empty version leaves its key out.
    QTest::newRow("nobody signed in, no version")
        << "listMyCourses" << QByteArray("{}") << "" << ""
        << QByteArray(R"({"action":"listMyCourses","sessionToken":"","requestId":"<id>","progressProtocol":2})");
    QTest::newRow("signed in, caller keys first, version last")
        << "getCourseBundle" << QByteArray(R"({"courseId":"c1","page":2})") << "tok" << "1.1.15"
        << QByteArray(R"({"action":"getCourseBundle","courseId":"c1","page":2,"sessionToken":"tok",)"
                      R"("requestId":"<id>","progressProtocol":2,"appVersion":"1.1.15"})");
    QTest::newRow("sign-in defers learning stats")
        << "loginAppAccount" << QByteArray(R"({"phone":"13800000000","password":"pw"})") << "" << "1.1.15"
        << QByteArray(R"({"action":"loginAppAccount","phone":"13800000000","password":"pw","sessionToken":"",)"
                      R"("requestId":"<id>","progressProtocol":2,"deferLearningStats":true,"appVersion":"1.1.15"})");
    QTest::newRow("bootstrap defers learning stats")
        << "getAppBootstrap" << QByteArray("{}") << "tok" << ""
        << QByteArray(R"({"action":"getAppBootstrap","sessionToken":"tok","requestId":"<id>",)"
                      R"("progressProtocol":2,"deferLearningStats":true})");
    // The caller's old token wins over the client's current one and is not moved behind deviceId.
    QTest::newRow("explicit token keeps its place")
        << "resumeAppSession" << QByteArray(R"({"sessionToken":"old","deviceId":"DV0123456789ABCDEF"})")
        << "current" << "1.1.15"
        << QByteArray(R"({"action":"resumeAppSession","sessionToken":"old","deviceId":"DV0123456789ABCDEF",)"
                      R"("requestId":"<id>","progressProtocol":2,"deferLearningStats":true,"appVersion":"1.1.15"})");
    QTest::newRow("null token means the current one")
        << "listMyCourses" << QByteArray(R"({"sessionToken":null})") << "current" << ""
        << QByteArray(R"({"action":"listMyCourses","sessionToken":"current","requestId":"<id>","progressProtocol":2})");
    // The caller's 9.9.9 survives over the client's 1.1.15, while protocol 1 becomes 2 and the id
    // mine is replaced. Overwritten keys stay where the caller put them; only the absent
    // sessionToken is appended.
    QTest::newRow("caller keys keep their place, protocol and id are overwritten")
        << "checkAppVersion" << QByteArray(R"({"appVersion":"9.9.9","progressProtocol":1,"requestId":"mine"})")
        << "" << "1.1.15"
        << QByteArray(R"({"action":"checkAppVersion","appVersion":"9.9.9","progressProtocol":2,)"
                      R"("requestId":"<id>","sessionToken":""})");
}

void BackendClientTest::envelope()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, data);
    QFETCH(QString, sessionToken);
    QFETCH(QString, appVersion);
    QFETCH(QByteArray, expected);
    m_client->setSessionToken(sessionToken);
    m_client->setAppVersion(appVersion);
    m_fake->answer(action, json(R"({"success":true})"));

    awaitTask(m_client->call(action, json(data)));

    QCOMPARE(m_fake->sent.size(), qsizetype(1));
    const Json &sent = m_fake->sent.front();
    Json want = json(expected);
    // The id differs on each run, so it is copied from the sent envelope; were it absent there,
    // want would still hold an empty one and the comparison would fail.
    want["requestId"] = sent.value("requestId", "");
    // Comparing text makes the order of keys count, not just their values.
    QCOMPARE(dumpJson(sent), dumpJson(want));
}

void BackendClientTest::requestIdentifier()
{
    // The first answer forces a second send, so the test can see whether the id is kept; the
    // second carries a foreign id that must not end up in the result.
    m_fake->enqueue("listMyCourses", json(retryableFailure));
    m_fake->enqueue("listMyCourses", json(R"({"success":true,"requestId":"from-server"})"));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const BackendResult result = awaitTask(m_client->call("listMyCourses"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QString id = textOf(result, "requestId");
    // The id is a base-36 millisecond time, a dash and a hexadecimal number of up to six digits
    // without leading zeros, so below 16777216.
    const auto match = QRegularExpression("^([0-9a-z]+)-(0|[1-9a-f][0-9a-f]{0,5})$").match(id);
    QVERIFY2(match.hasMatch(), qPrintable(id));
    const qint64 stamp = match.captured(1).toLongLong(nullptr, 36);
    QVERIFY(stamp >= before && stamp <= after);
    // One identifier per call: both attempts, the result and the log carry it.
    QCOMPARE(m_fake->sent.size(), qsizetype(2));
    QCOMPARE(textOf(m_fake->sent[0], "requestId"), id);
    QCOMPARE(textOf(m_fake->sent[1], "requestId"), id);
    QCOMPARE(textOf(m_client->requestLog().back(), "requestId"), id);

    const BackendResult next = awaitTask(m_client->call("listMyCourses"));
    QVERIFY(textOf(next, "requestId") != id);
}

// Answers are queued beyond the sends expected where a failure should be final: had the client
// sent once more, it would have met the success and the code would come out empty.
void BackendClientTest::retryPolicy_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("answers"); // JSON array, one answer per send
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("code");

    const QByteArray timeout = R"({"success":false,"code":"NETWORK_TIMEOUT","retryable":true})";
    QTest::newRow("read retried after a retryable failure")
        << "listMyCourses" << "[" + retryableFailure + R"(,{"success":true}])" << 2 << "";
    // Two timeouts use up both sends; the success queued third must stay unused, so the second
    // timeout is the result.
    QTest::newRow("read sent at most twice")
        << "getCourseBundle" << "[" + timeout + "," + timeout + R"(,{"success":true}])" << 2
        << "NETWORK_TIMEOUT";
    QTest::newRow("failure without retryable is final")
        << "listMyCourses" << QByteArray(R"([{"success":false,"code":"TLS_FAILED"},{"success":true}])")
        << 1 << "TLS_FAILED";
    QTest::newRow("business failure is final")
        << "getWatermarkPolicy" << QByteArray(R"([{"success":false,"code":"LIVE_NOT_FOUND"},{"success":true}])")
        << 1 << "LIVE_NOT_FOUND";
    // The text true is not the boolean, so even a retryable action is sent once.
    QTest::newRow("retryable must be the boolean true")
        << "resumeAppSession"
        << QByteArray(R"([{"success":false,"code":"X","retryable":"true"},{"success":true}])") << 1 << "X";
    // A retryable failure is not enough: the action itself must be a retryable read as well.
    QTest::newRow("other actions are never sent twice")
        << "recordPlaybackProgressV2" << "[" + timeout + R"(,{"success":true}])" << 1
        << "NETWORK_TIMEOUT";
    QTest::newRow("success is not repeated")
        << "listLessonSnapshots" << QByteArray(R"([{"success":true,"retryable":true}])") << 1 << "";
}

void BackendClientTest::retryPolicy()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, answers);
    QFETCH(int, sends);
    QFETCH(QString, code);
    for (const Json &answer : json(answers))
        m_fake->enqueue(action, answer);

    const BackendResult result = awaitTask(m_client->call(action));

    QCOMPARE(m_fake->sendCount(action), sends);
    // A pause lies only between two sends: two sends give one pause, one send gives none.
    QCOMPARE(int(m_pauses.size()), sends - 1);
    QCOMPARE(textOf(result, "code"), code);
    // Both sends of a retried call share one log entry.
    QCOMPARE(m_client->requestLog().size(), size_t(1));
}

void BackendClientTest::retryableReadActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("retryable");
    for (const char *action : {"resumeAppSession", "getAppBootstrap", "listMyCourses",
                               "listClassLearningStats", "getWatermarkPolicy",
                               "listLessonSnapshots", "getCourseBundle"})
        QTest::newRow(action) << action << true;
    // Matching is exact: a capital L or an empty name is refused.
    for (const char *action : {"loginAppAccount", "recordPlaybackProgressV2", "authPlayback",
                               "ListMyCourses", ""})
        QTest::newRow(action) << action << false;
}

void BackendClientTest::retryableReadActions()
{
    QFETCH(QString, action);
    QFETCH(bool, retryable);
    QCOMPARE(BackendClient::isRetryableRead(action), retryable);
}

void BackendClientTest::retryPauseIsRandomWithinRange()
{
    std::set<milliseconds::rep> distinct;
    // Each round fails once and then succeeds, so 40 calls leave 40 pauses.
    for (int call = 0; call < 40; ++call) {
        m_fake->enqueue("getAppBootstrap", json(retryableFailure));
        m_fake->enqueue("getAppBootstrap", json(R"({"success":true})"));
        awaitTask(m_client->call("getAppBootstrap"));
    }
    QCOMPARE(m_pauses.size(), size_t(40));
    for (const milliseconds pause : m_pauses) {
        // The upper bound is excluded: 350 to 599 ms pass, 600 does not.
        QVERIFY2(pause >= milliseconds(350) && pause < milliseconds(600),
                 qPrintable(QString::number(pause.count())));
        distinct.insert(pause.count());
    }
    // A fixed pause would pass the range check; 40 draws that are all equal would show it here.
    QVERIFY(distinct.size() > 1);
}

// The signal is expected when three things hold: the code is SESSION_INVALID or SESSION_REQUIRED,
// the call's token is not empty, and that token is still the current one when the answer arrives.
void BackendClientTest::sessionExpired_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("currentToken");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("tokenAtAnswer"); // the current token when the answer arrives
    QTest::addColumn<bool>("expired");

    QTest::newRow("invalid for the current token") << "SESSION_INVALID" << "t1" << QByteArray("{}") << "t1" << true;
    QTest::newRow("required for the current token") << "SESSION_REQUIRED" << "t1" << QByteArray("{}") << "t1" << true;
    QTest::newRow("other business code") << "ACCOUNT_DISABLED" << "t1" << QByteArray("{}") << "t1" << false;
    QTest::newRow("plain 401") << "HTTP_UNAUTHORIZED" << "t1" << QByteArray("{}") << "t1" << false;
    QTest::newRow("nobody signed in") << "SESSION_INVALID" << "" << QByteArray("{}") << "" << false;
    QTest::newRow("explicit older token")
        << "SESSION_INVALID" << "t1" << QByteArray(R"({"sessionToken":"t0"})") << "t1" << false;
    QTest::newRow("explicit current token")
        << "SESSION_INVALID" << "t1" << QByteArray(R"({"sessionToken":"t1"})") << "t1" << true;
    QTest::newRow("explicit null token")
        << "SESSION_INVALID" << "t1" << QByteArray(R"({"sessionToken":null})") << "t1" << true;
    // Sent with t1, answered when t2 is current: the late answer must not end the new session.
    QTest::newRow("new sign-in during the call") << "SESSION_INVALID" << "t1" << QByteArray("{}") << "t2" << false;
    QTest::newRow("sign-out during the call") << "SESSION_INVALID" << "t1" << QByteArray("{}") << "" << false;
}

void BackendClientTest::sessionExpired()
{
    QFETCH(QString, code);
    QFETCH(QString, currentToken);
    QFETCH(QByteArray, data);
    QFETCH(QString, tokenAtAnswer);
    QFETCH(bool, expired);
    m_client->setSessionToken(currentToken);
    m_fake->answer("listMyCourses",
                      Json{{"success", false}, {"code", toStdString(code)}, {"msg", "会话已失效"}});
    // Changes the token after the envelope is sent and before the client sees the answer, the
    // moment a new sign-in or a sign-out would hit.
    m_fake->setBeforeAnswer([&](const Json &) { m_client->setSessionToken(tokenAtAnswer); });
    QSignalSpy spy(m_client.get(), &BackendClient::sessionExpired);

    awaitTask(m_client->call("listMyCourses", json(data)));

    QCOMPARE(spy.count(), expired ? 1 : 0);
}

// A missing or null code is logged as OK on success and BUSINESS_ERROR otherwise; only the boolean
// true counts as success.
void BackendClientTest::logEntry_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("success");

    QTest::newRow("success without code") << QByteArray(R"({"success":true})") << "OK" << true;
    QTest::newRow("success with code") << QByteArray(R"({"success":true,"code":"PARTIAL"})") << "PARTIAL" << true;
    QTest::newRow("failure without code") << QByteArray(R"({"success":false})") << "BUSINESS_ERROR" << false;
    QTest::newRow("null code") << QByteArray(R"({"success":false,"code":null})") << "BUSINESS_ERROR" << false;
    QTest::newRow("success as text is a failure") << QByteArray(R"({"success":"true"})") << "BUSINESS_ERROR" << false;
    QTest::newRow("failure with code") << QByteArray(R"({"code":"LIVE_NOT_FOUND"})") << "LIVE_NOT_FOUND" << false;
}

void BackendClientTest::logEntry()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, code);
    QFETCH(bool, success);
    m_fake->answer("getLiveRoom", json(answer));

    const BackendResult result = awaitTask(m_client->call("getLiveRoom"));

    QCOMPARE(m_client->requestLog().size(), size_t(1));
    const Json &entry = m_client->requestLog().front();
    const QStringList keys = keysOf(entry);
    QCOMPARE(keys, QStringList({"requestId", "action", "code", "success", "elapsedMs"}));
    QCOMPARE(textOf(entry, "requestId"), textOf(result, "requestId"));
    QCOMPARE(textOf(entry, "action"), QString("getLiveRoom"));
    QCOMPARE(textOf(entry, "code"), code);
    QVERIFY(entry.at("success").is_boolean());
    QCOMPARE(isTrue(entry, "success"), success);
    // Zero is allowed, since the fake may answer within the same millisecond.
    QVERIFY(entry.at("elapsedMs").is_number_integer() && entry.at("elapsedMs").get<qint64>() >= 0);
}

void BackendClientTest::logKeepsTheLast50Calls()
{
    m_fake->answer("getWatermarkPolicy", json(R"({"success":true})"));
    QStringList ids;
    for (int call = 0; call < 60; ++call)
        ids << textOf(awaitTask(m_client->call("getWatermarkPolicy")), "requestId");

    QCOMPARE(m_client->requestLog().size(), BackendClient::requestLogCapacity);
    QStringList logged;
    for (const Json &entry : m_client->requestLog())
        logged << textOf(entry, "requestId");
    // Of calls 0 to 59 the log must hold 10 to 59, oldest first. The 10 goes with 60 calls and a
    // capacity of 50, so changing either one changes it.
    QCOMPARE(logged, ids.mid(10));
}

QTEST_GUILESS_MAIN(BackendClientTest)
#include "tst_backend_client.moc"
