/*
 * Runs HttpsTransport, alone and under BackendClient, against a local TLS server that plays one
 * queued script per connection. Each test queues scripts or ready answers, awaits one or more
 * exchanges, then compares the resulting JSON and often the server's own counts of connections and
 * requests. Failures come back as ordinary JSON objects with a code, so the tables compare results
 * instead of catching errors. The order matters: scripts are queued before the exchange that uses
 * them, and the server must be running before its endpoint is read.
 */
#include "backend/backend_client.h"
#include "backend/https_transport.h"
#include "backend/scripted_tls_server.h"
#include "support/async_test.h"
#include "support/test_pki.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// Lets a Script be a column in the test tables and be read back with QFETCH.
Q_DECLARE_METATYPE(ScriptedTlsServer::Script)

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Script = ScriptedTlsServer::Script;
using Peer = ScriptedTlsServer::Peer;

// Json keeps keys in the order they were written, so comparing two dumpJson() texts also checks
// key order. The expected texts in this file therefore list their keys in the order the client
// produces.
Json json(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

QByteArray status(int code, const QByteArray &body = {})
{
    return ScriptedTlsServer::response(code, body);
}

const QByteArray invalidResponse =
    R"({"success":false,"code":"INVALID_RESPONSE","msg":"服务响应异常，请稍后重试","retryable":true})";
const QByteArray networkUnavailable =
    R"({"success":false,"code":"NETWORK_UNAVAILABLE","msg":"网络连接失败，请检查网络后重试","retryable":true})";
// Unlike the two answers above, this one and the next have no `retryable` key at all.
// tlsFailureIsNotRetried checks that the key is absent, not that it is false.
const QByteArray tlsFailed =
    R"({"success":false,"code":"TLS_FAILED","msg":"安全连接失败，请检查设备时间或切换网络"})";
const QByteArray requestFailed =
    R"({"success":false,"code":"REQUEST_FAILED","msg":"请求未完成，请稍后重试"})";

// Builds the answer expected when an error status brings no usable code of its own. `code` and
// `msg` are pasted in unescaped, so they must not contain quotes or backslashes.
QByteArray statusTable(int status, const char *code, bool retryable, const char *msg)
{
    return QByteArray(R"({"success":false,"code":")") + code + R"(","httpStatus":)"
        + QByteArray::number(status) + R"(,"retryable":)" + (retryable ? "true" : "false")
        + R"(,"msg":")" + msg + R"("})";
}

const QByteArray unauthorized = statusTable(401, "HTTP_UNAUTHORIZED", false, "服务认证失败，请重新登录");
const QByteArray serviceBusy = statusTable(429, "SERVICE_BUSY", true, "服务繁忙，请稍后重试");
const QByteArray serviceUnavailable500 =
    statusTable(500, "SERVICE_UNAVAILABLE", true, "服务暂时不可用，请稍后重试");
const QByteArray serviceUnavailable503 =
    statusTable(503, "SERVICE_UNAVAILABLE", true, "服务暂时不可用，请稍后重试");

// Headers announcing 40 bytes of body, followed by only the first 10.
QByteArray truncated(int status)
{
    return ScriptedTlsServer::responseHead(status, 40) + "{\"code\":\"X";
}

// Everything but the kind of peer keeps the script's defaults.
Script peer(Peer kind)
{
    Script script;
    script.peer = kind;
    return script;
}

Script slowHandshake(int delayMs)
{
    Script script;
    script.handshakeDelayMs = delayMs;
    return script;
}

// Reads the request and plays the chunks; `close` false holds the connection open afterwards.
Script answering(QList<ScriptedTlsServer::Chunk> chunks, bool close)
{
    Script script;
    script.answer = std::move(chunks);
    script.closeAfterAnswer = close;
    return script;
}

} // namespace

class HttpsTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void requestOnTheWire();
    void connectionPerExchange();
    void serverTrustedOnlyThroughTheExtraCa();
    void answers_data();
    void answers();
    void stepLimits_data();
    void stepLimits();
    void slowStepsWithinTheirLimits();
    void transportFailures_data();
    void transportFailures();
    void refusedConnection();
    void hostileAnswers_data();
    void hostileAnswers();

    // The client over the real transport.
    void retriedReadRecoversAfterThePause();
    void tlsFailureIsNotRetried();
    void timedOutWriteIsSentOnce();
    void sessionInvalidAnswer_data();
    void sessionInvalidAnswer();

private:
    HttpsTransport::Settings settings(milliseconds limit) const;
    Json exchange(milliseconds limit = 2000ms);
    std::unique_ptr<BackendClient> client(milliseconds limit);

    std::unique_ptr<ScriptedTlsServer> m_server;
};

// QtTest calls this before each test function and again before each data row, so every row starts
// with a fresh server, an empty script queue and counts at zero. If the server does not start, the
// row is not run.
void HttpsTransportTest::init()
{
    m_server = std::make_unique<ScriptedTlsServer>();
    QVERIFY(m_server->start());
}

HttpsTransport::Settings HttpsTransportTest::settings(milliseconds limit) const
{
    // The order is endpoint, CA file, then the limits for connecting, for the headers and for the
    // body. All three get the same value here; stepLimits sets them apart.
    return {m_server->endpoint(), TestPki::caFile(), limit, limit, limit};
}

Json HttpsTransportTest::exchange(milliseconds limit)
{
    HttpsTransport transport(settings(limit));
    return awaitTask(transport.exchange(json(R"({"action":"ping","sessionToken":""})")));
}

std::unique_ptr<BackendClient> HttpsTransportTest::client(milliseconds limit)
{
    return std::make_unique<BackendClient>(std::make_unique<HttpsTransport>(settings(limit)));
}

void HttpsTransportTest::requestOnTheWire()
{
    m_server->addAnswer(status(200, R"({"success":true})"));
    // The non-ASCII content makes the body comparison below cover the UTF-8 encoding as well.
    const Json envelope = json(R"({"action":"addNote","content":"第一章 笔记","sessionToken":"tok"})");

    HttpsTransport transport(settings(2000ms));
    const Json result = awaitTask(transport.exchange(envelope));

    QCOMPARE(dumpJson(result), QByteArray(R"({"success":true})"));
    QCOMPARE(m_server->requests().size(), 1);
    const ScriptedTlsServer::Request &request = m_server->requests().front();
    QVERIFY(request.head.startsWith("POST /backendCore HTTP/1.1\r\n"));
    QVERIFY(request.head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(m_server->serverPort())));
    // Header names are case-insensitive, so the head is lowered before the search.
    QVERIFY(request.head.toLower().contains("\r\ncontent-type: application/json; charset=utf-8"));
    QCOMPARE(request.body, dumpJson(envelope));
}

void HttpsTransportTest::connectionPerExchange()
{
    m_server->addAnswer(status(200, R"({"success":true})"));
    m_server->addAnswer(status(200, R"({"success":true})"));
    // Both exchanges share one transport on purpose: a connection kept open and reused would show
    // up as a count of 1 instead of 2.
    HttpsTransport transport(settings(2000ms));

    awaitTask(transport.exchange(json(R"({"action":"ping"})")));
    awaitTask(transport.exchange(json(R"({"action":"ping"})")));

    QCOMPARE(m_server->connectionCount(), 2);
    QCOMPARE(m_server->requests().size(), 2);
}

// Only the configured CA makes the test server trusted: nothing is accepted blindly.
void HttpsTransportTest::serverTrustedOnlyThroughTheExtraCa()
{
    m_server->addAnswer(status(200, R"({"success":true})"));
    HttpsTransport::Settings systemStoreOnly = settings(2000ms);
    // Without the extra file only the system's store is left, and that does not know the test CA.
    // An answer is queued all the same, so a handshake wrongly accepted would end in success and
    // fail the comparison.
    systemStoreOnly.extraCaFile.clear();
    HttpsTransport transport(systemStoreOnly);

    const Json result = awaitTask(transport.exchange(json(R"({"action":"ping"})")));

    QCOMPARE(dumpJson(result), dumpJson(json(tlsFailed)));
    // The handshake fails before the envelope is sent, so the session token in a real request
    // would not reach such a server.
    QVERIFY(m_server->requests().isEmpty());
}

void HttpsTransportTest::answers_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("object as sent")
        << status(200, R"({"success":true,"items":[1,"二"],"code":null})")
        << QByteArray(R"({"success":true,"items":[1,"二"],"code":null})");
    // A `body` that is text is parsed, and its object replaces the outer one; `statusCode`
    // disappears with the wrapper. In the next row `body` is already an object, so nothing is
    // unwrapped.
    QTest::newRow("gateway body unwrapped")
        << status(200, R"({"statusCode":200,"body":"{\"success\":true,\"x\":1}"})")
        << QByteArray(R"({"success":true,"x":1})");
    QTest::newRow("non-text body key kept")
        << status(200, R"({"success":true,"body":{"a":1}})") << QByteArray(R"({"success":true,"body":{"a":1}})");
    QTest::newRow("gateway body not JSON") << status(200, R"({"body":"oops"})") << invalidResponse;
    QTest::newRow("gateway body an array") << status(200, R"({"body":"[1]"})") << invalidResponse;
    QTest::newRow("JSON array") << status(200, R"([{"success":true}])") << invalidResponse;
    QTest::newRow("invalid JSON") << status(200, R"({"success":true)") << invalidResponse;
    // The two bytes begin a three-byte UTF-8 character, and the quote after them cannot complete
    // it.
    QTest::newRow("malformed UTF-8") << status(200, "{\"msg\":\"\xe5\xad\"}") << invalidResponse;
    QTest::newRow("empty body") << status(200) << invalidResponse;
    QTest::newRow("redirect not followed")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n")
        << invalidResponse;

    QTest::newRow("chunked body")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "7;ext=1\r\n{\"succe\r\n9\r\nss\":true}\r\n0\r\nX-Trailer: t\r\n\r\n")
        << QByteArray(R"({"success":true})");
    // Neither a length nor chunked framing is given, so only the closing of the connection marks
    // the end of the body.
    QTest::newRow("body ended by closing")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\n{\"success\":true}") << QByteArray(R"({"success":true})");
    QTest::newRow("interim answer skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + status(200, R"({"success":true})")
        << QByteArray(R"({"success":true})");

    // From here on the status is an error. Without a usable `code` in the body, the whole answer
    // comes from the status, and a body that is empty, HTML, an array or has a null code counts as
    // having none. The body's own `msg` is dropped too, as the 400 row shows.
    QTest::newRow("401 without body") << status(401) << unauthorized;
    QTest::newRow("429 without body") << status(429) << serviceBusy;
    QTest::newRow("500 without body") << status(500) << serviceUnavailable500;
    QTest::newRow("503 with an HTML body") << status(503, "<html>busy</html>") << serviceUnavailable503;
    QTest::newRow("418 without body")
        << status(418) << statusTable(418, "HTTP_ERROR", false, "请求失败，请稍后重试");
    QTest::newRow("400 body without code")
        << status(400, R"({"msg":"坏请求"})") << statusTable(400, "HTTP_ERROR", false, "请求失败，请稍后重试");
    QTest::newRow("500 body with null code") << status(500, R"({"code":null})") << serviceUnavailable500;
    QTest::newRow("503 body an array") << status(503, R"([{"code":"X"}])") << serviceUnavailable503;
    // With a code of its own the body is kept, and `success`, `httpStatus` and `retryable` are
    // added after its keys.
    QTest::newRow("401 with a session code")
        << status(401, R"({"code":"SESSION_INVALID","msg":"登录已失效"})")
        << QByteArray(R"({"code":"SESSION_INVALID","msg":"登录已失效","success":false,"httpStatus":401,"retryable":false})");
    // `success` was sent as true and is overwritten where it stands, so it stays the first key. No
    // `msg` is made up for a body that has none.
    QTest::newRow("429 with a code")
        << status(429, R"({"success":true,"code":"RATE_LIMITED"})")
        << QByteArray(R"({"success":false,"code":"RATE_LIMITED","httpStatus":429,"retryable":true})");
    // Unwrapping comes before the look for a code; otherwise this would turn into the plain answer
    // for a 502.
    QTest::newRow("502 gateway-wrapped code")
        << status(502, R"({"body":"{\"code\":\"UPSTREAM_DOWN\"}"})")
        << QByteArray(R"({"code":"UPSTREAM_DOWN","success":false,"httpStatus":502,"retryable":true})");
}

void HttpsTransportTest::answers()
{
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, expected);
    m_server->addAnswer(response);

    // The expected text goes through the same parse and dump as the result, so spacing and escapes
    // in the table do not matter.
    QCOMPARE(dumpJson(exchange()), dumpJson(json(expected)));
}

// Each step has its own limit, all three different, so that a step timed with another
// step's limit (or a timer not restarted when its step begins) ends at the wrong moment.
constexpr milliseconds connectLimit = 250ms;
// With the slack below, the accepted windows are 250–550 ms, 650–950 ms and 1050–1350 ms. They do
// not overlap, so a step ended by the wrong limit falls outside its own window. Keep the gaps
// above the slack when changing any of these.
constexpr milliseconds headersLimit = 650ms;
constexpr milliseconds bodyLimit = 1050ms;
// What a loaded machine may add to a limit; below the gaps between the three limits.
constexpr milliseconds limitSlack = 300ms;

void HttpsTransportTest::stepLimits_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("endsAfterMs"); // when the stalled step's own limit runs out

    const QByteArray timeout =
        R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"连接超时，请检查网络后重试","retryable":true})";
    const qint64 connect = connectLimit.count();
    const qint64 headers = headersLimit.count();
    const qint64 body = bodyLimit.count();
    // The TCP connection itself succeeds here, so the connect limit has to cover the TLS handshake
    // too.
    QTest::newRow("peer never starts TLS") << peer(Peer::PlainTcp) << timeout << connect;
    QTest::newRow("handshake too slow") << slowHandshake(5000) << timeout << connect;
    QTest::newRow("no headers") << answering({}, false) << timeout << headers;
    QTest::newRow("body stalls") << answering({{0, truncated(200)}}, false)
                                 << timeout << body;
    // Headers late in their step: the body still gets its whole limit from then on.
    QTest::newRow("late headers, body stalls")
        << answering({{500, truncated(200)}}, false) << timeout << 500 + body;
    // Once the status is known it decides the result: a stalled body gives the answer for a 401
    // instead of a timeout, but only after the body limit has run out.
    QTest::newRow("error status whose body stalls")
        << answering({{0, truncated(401)}}, false) << unauthorized << body;
    // The 15 bytes announced are exactly the late body, so it would be complete if it came in
    // time. It is due 5000 ms after the head, long after the limit.
    QTest::newRow("error status whose body comes too late")
        << answering({{0, ScriptedTlsServer::responseHead(503, 15)}, {5000, R"({"code":"LATE"})"}}, true)
        << serviceUnavailable503 << body;
}

void HttpsTransportTest::stepLimits()
{
    QFETCH(Script, script);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, endsAfterMs);
    HttpsTransport transport({m_server->endpoint(), TestPki::caFile(), connectLimit, headersLimit, bodyLimit});
    const Json ping = json(R"({"action":"ping","sessionToken":""})");
    // The transport reads the system's CA store on its first exchange, which on a loaded
    // machine takes a good part of a limit: the timed exchange is the second one.
    m_server->addAnswer(status(200, R"({"success":true})"));
    QCOMPARE(dumpJson(awaitTask(transport.exchange(ping))), QByteArray(R"({"success":true})"));
    m_server->addScript(script);
    QElapsedTimer elapsed;
    elapsed.start();

    const Json result = awaitTask(transport.exchange(ping));

    QCOMPARE(dumpJson(result), dumpJson(json(expected)));
    const qint64 took = elapsed.elapsed();
    // The lower bound catches a step cut short, the upper one a step that was given another step's
    // longer limit.
    QVERIFY2(took >= endsAfterMs && took < endsAfterMs + limitSlack.count(),
             qPrintable(QStringLiteral("ended after %1 ms, expected %2 ms").arg(took).arg(endsAfterMs)));
    QCOMPARE(m_server->connectionCount(), 2); // the first exchange and one for the timed one
}

// Each step has its own limit: a peer that is slow at every step but within each limit
// succeeds, although the whole exchange takes longer than any one limit.
void HttpsTransportTest::slowStepsWithinTheirLimits()
{
    const QByteArray body = R"({"success":true,"slow":true})";
    // There are three waits of 350 ms: the handshake, the head with the first 5 bytes of the body,
    // and the rest. Each is within the 700 ms limit, but together they take 1050 ms.
    Script script = answering({{350, ScriptedTlsServer::responseHead(200, int(body.size())) + body.left(5)},
                               {350, body.mid(5)}},
                              true);
    script.handshakeDelayMs = 350;
    m_server->addScript(script);
    QElapsedTimer elapsed;
    elapsed.start();

    const Json result = exchange(700ms);

    QCOMPARE(dumpJson(result), body);
    QVERIFY(elapsed.elapsed() > 700);
}

void HttpsTransportTest::transportFailures_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QByteArray>("expected");
    // How many requests the server has read by the end: 0 when the handshake fails before the
    // envelope is sent, 1 when the failure comes afterwards.
    QTest::addColumn<int>("requests");

    QTest::newRow("certificate from an unknown CA") << peer(Peer::Untrusted) << tlsFailed << 0;
    QTest::newRow("trusted CA's certificate beyond loopback") << peer(Peer::Outside) << tlsFailed << 0;
    QTest::newRow("closed before the answer") << answering({}, true) << networkUnavailable << 1;
    // The same bytes as in the "body stalls" row of stepLimits. Closing the connection makes this
    // a network failure at once, where holding it open leads to a timeout.
    QTest::newRow("closed during the body") << answering({{0, truncated(200)}}, true) << networkUnavailable << 1;
    // "zz" is not a hexadecimal chunk size. The connection stays open, so the failure has to come
    // from the framing and not from the closing.
    QTest::newRow("broken chunk framing")
        << answering({{0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}}, false)
        << requestFailed << 1;
    QTest::newRow("not HTTP") << answering({{0, "SSH-2.0-hello\r\n\r\n"}}, true) << requestFailed << 1;
}

void HttpsTransportTest::transportFailures()
{
    QFETCH(Script, script);
    QFETCH(QByteArray, expected);
    QFETCH(int, requests);
    m_server->addScript(script);
    // Spare scripts answer any hidden second attempt, so that the counts below would show it.
    m_server->addAnswer(status(200, R"({"success":true})"));
    m_server->addAnswer(status(200, R"({"success":true})"));

    QCOMPARE(dumpJson(exchange()), dumpJson(json(expected)));
    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(m_server->requests().size(), requests);
}

void HttpsTransportTest::refusedConnection()
{
    // The endpoint is read while the server still listens; after close() nothing accepts
    // connections there.
    const HttpsTransport::Settings refused = settings(2000ms);
    m_server->close();
    HttpsTransport transport(refused);

    const Json result = awaitTask(transport.exchange(json(R"({"action":"ping"})")));

    QCOMPARE(dumpJson(result), dumpJson(json(networkUnavailable)));
}

// Answers made to exhaust the client, read by the client as any caller does: each ends in
// a failure of the usual kind instead of a crash or unbounded memory.
void HttpsTransportTest::hostileAnswers_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("code");

    // Code that parses, copies or destroys such a value by recursion would need 200,000 nested
    // calls.
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("code nested 200,000 deep")
        << status(200, R"({"success":false,"code":)" + deep + "}") << "INVALID_RESPONSE";
    // The brackets sit inside a string, so the outer parse sees flat text. The depth only appears
    // when the unwrapped body is parsed in turn.
    QTest::newRow("gateway body nested 200,000 deep")
        << status(200, R"({"body":"{\"code\":)" + deep + R"(}"})") << "INVALID_RESPONSE";
    QTest::newRow("endless head")
        << "HTTP/1.1 200 OK\r\n" + QByteArray("X-Filler: " + QByteArray(1000, 'f') + "\r\n").repeated(80)
        << "INVALID_RESPONSE";
    // Only the head is sent, announcing 17,825,792 bytes. Waiting for the body would end in
    // NETWORK_TIMEOUT, so INVALID_RESPONSE shows that the announcement alone was refused.
    QTest::newRow("body over the cap announced")
        << ScriptedTlsServer::responseHead(200, 17 * 1024 * 1024) << "INVALID_RESPONSE";
    QTest::newRow("error status whose body is over the cap")
        << ScriptedTlsServer::responseHead(503, 17 * 1024 * 1024) << "SERVICE_UNAVAILABLE";
}

void HttpsTransportTest::hostileAnswers()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, code);
    m_server->addScript(answering({{0, response}}, false)); // held open: only the caps end it

    // The temporary client lives until the end of this full expression, and so until awaitTask()
    // returns. Splitting the line without keeping the client in a variable would destroy it while
    // the call is still running.
    const BackendResult result = awaitTask(client(2000ms)->call("addNote"));

    QCOMPARE(textOf(result, "code"), code);
}

void HttpsTransportTest::retriedReadRecoversAfterThePause()
{
    m_server->addAnswer(status(503));
    m_server->addAnswer(status(200, R"({"success":true,"courses":[]})"));
    auto backend = client(2000ms);
    backend->setAppVersion("1.1.15");

    const BackendResult result = awaitTask(backend->call("listMyCourses"));

    QVERIFY(isTrue(result, "success"));
    QCOMPARE(m_server->requests().size(), 2);
    // The second attempt repeats the first envelope, identifier included.
    QCOMPARE(m_server->requests()[1].body, m_server->requests()[0].body);
    const Json sent = json(m_server->requests()[0].body);
    const QStringList keys = keysOf(sent);
    QCOMPARE(keys, QStringList({"action", "sessionToken", "requestId", "progressProtocol", "appVersion"}));
    // The client's own pause (350–599 ms) plus connecting again for the second attempt.
    const qint64 gap = m_server->requests()[1].receivedAtMs - m_server->requests()[0].receivedAtMs;
    // The longest pause of 599 ms plus 150 ms for the new connection gives the upper bound of 750
    // ms.
    QVERIFY2(gap >= 350 && gap < 600 + 150, qPrintable(QString::number(gap)));

    // Both attempts make a single log entry. It holds the final outcome, and its elapsed time
    // covers the failed attempt and the pause.
    QCOMPARE(backend->requestLog().size(), size_t(1));
    const Json &entry = backend->requestLog().front();
    QCOMPARE(textOf(entry, "code"), QString("OK"));
    QVERIFY(isTrue(entry, "success"));
    QVERIFY(entry.at("elapsedMs").get<qint64>() >= gap);
}

void HttpsTransportTest::tlsFailureIsNotRetried()
{
    m_server->addScript(peer(Peer::Untrusted));
    // Would turn a second attempt into a success, so a hidden retry could not go unnoticed.
    m_server->addAnswer(status(200, R"({"success":true})"));
    auto backend = client(2000ms);

    const BackendResult result = awaitTask(backend->call("listMyCourses"));

    QCOMPARE(textOf(result, "code"), QString("TLS_FAILED"));
    QVERIFY(!result.contains("retryable"));
    QCOMPARE(m_server->connectionCount(), 1);
}

void HttpsTransportTest::timedOutWriteIsSentOnce()
{
    // The server reads the request and stays silent, so the client cannot know whether the write
    // took effect. Sending it again might record it twice.
    m_server->addScript(answering({}, false));
    m_server->addAnswer(status(200, R"({"success":true})"));
    auto backend = client(300ms);

    const BackendResult result = awaitTask(backend->call("recordPlaybackProgressV2"));

    QCOMPARE(textOf(result, "code"), QString("NETWORK_TIMEOUT"));
    // `retryable` is information for the caller. It does not make the client repeat this action by
    // itself, unlike the read in retriedReadRecoversAfterThePause.
    QVERIFY(isTrue(result, "retryable"));
    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(m_server->requests().size(), 1);
}

void HttpsTransportTest::sessionInvalidAnswer_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("expired");
    QTest::newRow("current token") << QByteArray("{}") << true;
    // A token given in the call's data takes the place of the client's own. Its rejection says
    // nothing about the current session, so no sessionExpired signal may follow.
    QTest::newRow("older explicit token") << QByteArray(R"({"sessionToken":"older"})") << false;
}

void HttpsTransportTest::sessionInvalidAnswer()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, expired);
    m_server->addAnswer(status(401, R"({"code":"SESSION_INVALID","msg":"登录已失效"})"));
    auto backend = client(2000ms);
    backend->setSessionToken("current");
    // The spy has to be connected before the call, or it would miss a signal sent while the call
    // runs.
    QSignalSpy spy(backend.get(), &BackendClient::sessionExpired);

    const BackendResult result = awaitTask(backend->call("getCourseBundle", json(data)));

    // The server's own code and message reach the caller unchanged in both rows; only the signal
    // differs.
    QCOMPARE(textOf(result, "code"), QString("SESSION_INVALID"));
    QCOMPARE(textOf(result, "msg"), QString("登录已失效"));
    QCOMPARE(result.at("success"), Json(false));
    QCOMPARE(result.at("httpStatus"), Json(401));
    QCOMPARE(result.at("retryable"), Json(false));
    QCOMPARE(spy.count(), expired ? 1 : 0);
    QCOMPARE(m_server->requests().size(), 1);
}

QTEST_GUILESS_MAIN(HttpsTransportTest)
#include "tst_https_transport.moc"
