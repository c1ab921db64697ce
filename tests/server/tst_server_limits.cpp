#include "support/server_process.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

// What one client may cost the server, tried against a real server process: a head or
// body too large, a connection that sends nothing or idles, connections that never finish
// their TLS handshake, more connections than the cap, password hashing that must not hold up
// everybody else, and a flood of sign-ins that must not keep students out.
class TstServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void oversizedRequestsAreRefused_data();
    void oversizedRequestsAreRefused();
    void silentConnectionIsClosedAfterTheTimeLimit();
    void halfOpenConnectionsDoNotKeepClientsOut();
    void connectionCarriesRequestsUntilTheClientCloses();
    void idleConnectionIsClosedAfterTheIdleLimit();
    void connectionClosesAfterItsRequestBudget();
    void connectionsInUseAreNeverCutForNewOnes();
    void hashingPasswordsDoesNotHoldUpOtherRequests();
    void signInsAreServedThroughAFlood();
    void balancedClientsHaveBudgetsOfTheirOwn();
};

namespace {

// Sends raw bytes over TLS and gives the status of the answer (0 when none came) and
// whether the server closed the connection.
struct RawExchange
{
    int status = 0;
    bool closedByServer = false;
};

RawExchange sendRaw(const ServerProcess &server, const QByteArray &bytes, int limitMs = 20'000)
{
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(server.caFile());
    socket.setSslConfiguration(tls);
    const QDeadlineTimer deadline(limitMs);
    socket.connectToHostEncrypted(server.endpoint().host(), quint16(server.endpoint().port()));
    RawExchange exchange;
    if (!socket.waitForEncrypted(int(deadline.remainingTime())))
        return exchange;
    socket.write(bytes);
    QByteArray answer;
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    exchange.closedByServer = socket.state() != QAbstractSocket::ConnectedState;
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    exchange.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    return exchange;
}

QByteArray postHead(qint64 contentLength, const QByteArray &extraHeader = {})
{
    return "POST /backendCore HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        + extraHeader + "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
}

QByteArray postBody(const Json &envelope, const QByteArray &extraHeader = {})
{
    const QByteArray body = QByteArray::fromStdString(envelope.dump());
    return postHead(body.size(), extraHeader) + body;
}

// The status of each whole answer (head and Content-Length body) at the start of bytes.
QList<int> statusesOfWholeAnswers(const QByteArray &bytes)
{
    QList<int> statuses;
    qsizetype at = 0;
    while (true) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return statuses;
        const QByteArray head = bytes.mid(at, headEnd - at).toLower();
        const qsizetype length = head.indexOf("content-length:");
        const qint64 bodyBytes = length < 0 ? 0
            : head.mid(length + 15, head.indexOf("\r\n", length) - length - 15).trimmed().toLongLong();
        if (headEnd + 4 + bodyBytes > bytes.size())
            return statuses;
        statuses.append(head.split(' ').value(1).toInt());
        at = headEnd + 4 + bodyBytes;
    }
}

const Json configRequest = {{"action", "getAppConfig"}};

bool answersConfig(const ServerProcess &server)
{
    return isTrue(server.post({{"action", "getAppConfig"}}).json, "success");
}

// A TLS connection to the server opened ahead of time, so that requests on many of them
// can be sent in one burst; from a loopback address of its own when one is given. What
// arrives is collected as it comes, whether a blocking wait or the event loop drives the
// socket.
class OpenConnection
{
public:
    // As a balancer passes a client on when proxyHeader is given: the header goes first,
    // unencrypted.
    explicit OpenConnection(const ServerProcess &server, const QHostAddress &from = {},
                            const QByteArray &proxyHeader = {})
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(server.caFile());
        m_socket.setSslConfiguration(tls);
        if (!from.isNull())
            m_socket.bind(from);
        QObject::connect(&m_socket, &QSslSocket::readyRead, [this] { m_answer += m_socket.readAll(); });
        if (proxyHeader.isEmpty()) {
            m_socket.connectToHostEncrypted(server.endpoint().host(), quint16(server.endpoint().port()));
            return;
        }
        m_socket.connectToHost(server.endpoint().host(), quint16(server.endpoint().port()));
        if (m_socket.waitForConnected(20'000)) {
            m_socket.write(proxyHeader);
            m_socket.startClientEncryption();
        }
    }

    bool isEncrypted() { return m_socket.isEncrypted() || m_socket.waitForEncrypted(20'000); }

    void post(const Json &envelope) { write(postBody(envelope)); }

    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // The statuses of the answers that have arrived whole.
    QList<int> answered() const { return statusesOfWholeAnswers(m_answer); }

    // The statuses of the first count answers, waiting at most waitMs for them.
    QList<int> answers(int count, int waitMs)
    {
        const QDeadlineTimer deadline(waitMs);
        while (answered().size() < count && !deadline.hasExpired()
               && m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        }
        return answered().mid(0, count);
    }

    // Whether the server closed the connection, waiting at most waitMs for it.
    bool closedByServer(int waitMs)
    {
        const QDeadlineTimer deadline(waitMs);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            m_socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    // Whether an answer has arrived, waiting at most waitMs for it.
    bool hasAnswer(int waitMs)
    {
        if (m_answer.isEmpty())
            m_socket.waitForReadyRead(waitMs);
        return !m_answer.isEmpty();
    }

    // The first answer's body as JSON, once it has arrived whole (the connection stays
    // open for more); null when it did not within waitMs.
    Json answer(int waitMs)
    {
        if (answers(1, waitMs).isEmpty())
            return Json();
        const qsizetype body = m_answer.indexOf("\r\n\r\n");
        return parseJson(m_answer.mid(body + 4)).value_or(Json());
    }

private:
    QSslSocket m_socket;
    QByteArray m_answer;
};

} // namespace

void TstServerLimits::oversizedRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // The body is announced but never sent: the refusal must not wait for it.
    QTest::newRow("body of 2 MB") << postHead(2'000'000) << 413;
    QTest::newRow("head of 100 KiB")
        << postHead(2, "X-Padding: " + QByteArray(100 * 1024, 'a') + "\r\n") + "{}" << 431;
    QTest::newRow("chunked body") << QByteArray("POST /backendCore HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
                                  << 501;
}

void TstServerLimits::oversizedRequestsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const RawExchange refused = sendRaw(server, bytes);
    QCOMPARE(refused.status, status);
    QVERIFY(refused.closedByServer);
    QVERIFY(answersConfig(server));
}

void TstServerLimits::silentConnectionIsClosedAfterTheTimeLimit()
{
    ServerProcess server;
    QVERIFY2(server.start({"--request-time-limit", "1"}), qPrintable(server.errorString()));

    // A head that never ends, and a connection that never even starts its handshake.
    const RawExchange unfinished = sendRaw(server, "POST /backendCore HTTP/1.1\r\nHost: x\r\n", 10'000);
    QVERIFY(unfinished.closedByServer);
    QTcpSocket silent;
    silent.connectToHost(server.endpoint().host(), quint16(server.endpoint().port()));
    QVERIFY(silent.waitForConnected(5'000));
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 10'000);
    QVERIFY(answersConfig(server));
}

void TstServerLimits::halfOpenConnectionsDoNotKeepClientsOut()
{
    ServerProcess server;
    QVERIFY2(server.start({"--max-connections", "64"}), qPrintable(server.errorString()));

    // A flood of connections that never start their handshake: far more than the server
    // keeps open at once, and more arriving all the time.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    const auto openOne = [&] {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(server.endpoint().host(), quint16(server.endpoint().port()));
    };
    for (int i = 0; i < 200; ++i)
        openOne();
    QTimer more;
    more.callOnTimeout([&] {
        if (flood.size() < 1000)
            openOne();
        else
            more.stop();
    });
    more.start(20);

    // A client is served while the flood goes on, not once it has ended.
    QVERIFY(answersConfig(server));
    QVERIFY(more.isActive());
}

void TstServerLimits::connectionCarriesRequestsUntilTheClientCloses()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    OpenConnection connection(server);
    QVERIFY(connection.isEncrypted());

    // One request, then two sent at once, then the last one asks to close.
    connection.post(configRequest);
    QCOMPARE(connection.answers(1, 20'000), QList<int>({200}));
    connection.write(postBody(configRequest) + postBody(configRequest));
    QCOMPARE(connection.answers(3, 20'000), QList<int>({200, 200, 200}));
    connection.write(postBody(configRequest, "Connection: close\r\n"));
    QCOMPARE(connection.answers(4, 20'000), QList<int>({200, 200, 200, 200}));
    QVERIFY(connection.closedByServer(10'000));
}

void TstServerLimits::idleConnectionIsClosedAfterTheIdleLimit()
{
    ServerProcess server;
    QVERIFY2(server.start({"--idle-time-limit", "1"}), qPrintable(server.errorString()));
    OpenConnection connection(server);
    QVERIFY(connection.isEncrypted());
    connection.post(configRequest);
    QCOMPARE(connection.answers(1, 20'000), QList<int>({200}));
    QVERIFY(connection.closedByServer(10'000));
}

void TstServerLimits::connectionClosesAfterItsRequestBudget()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    OpenConnection connection(server);
    QVERIFY(connection.isEncrypted());
    // One more than a connection carries, all sent at once: the last is never answered.
    constexpr int budget = 100;
    connection.write(postBody(configRequest).repeated(budget + 1));
    QVERIFY(connection.closedByServer(30'000));
    QCOMPARE(connection.answered(), QList<int>(budget, 200));
}

void TstServerLimits::connectionsInUseAreNeverCutForNewOnes()
{
    constexpr int cap = 4;
    ServerProcess server;
    QVERIFY2(server.start({"--max-connections", QString::number(cap)}),
             qPrintable(server.errorString()));

    // The cap's worth of connections, each in the middle of a request.
    const QByteArray request = postBody(configRequest);
    std::vector<std::unique_ptr<OpenConnection>> inUse;
    for (int i = 0; i < cap; ++i) {
        inUse.push_back(std::make_unique<OpenConnection>(server));
        QVERIFY(inUse.back()->isEncrypted());
        inUse.back()->write(request.left(20));
    }
    // More clients arrive and send their requests; they wait for room.
    std::vector<std::unique_ptr<OpenConnection>> later;
    for (int i = 0; i < 2 * cap; ++i) {
        later.push_back(std::make_unique<OpenConnection>(server));
        later.back()->write(request);
    }

    // The requests under way finish and are answered on their connections.
    for (const auto &connection : inUse)
        connection->write(request.mid(20));
    for (const auto &connection : inUse)
        QCOMPARE(connection->answers(1, 20'000), QList<int>({200}));
    // Idle now, they give way to the waiting clients, who are all served (the event loop
    // drives every waiting client's handshake at once).
    const auto allServed = [&later] {
        return std::all_of(later.begin(), later.end(), [](const auto &connection) {
            return connection->answered() == QList<int>({200});
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allServed(), 30'000);
    for (const auto &connection : inUse)
        QVERIFY(connection->closedByServer(10'000));
}

void TstServerLimits::hashingPasswordsDoesNotHoldUpOtherRequests()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // Every connection finishes its handshake first; then all requests go out at once, an
    // unrelated one last. Each sign-in costs a full password hash (for unknown phones too);
    // each phone is tried once, so that no back-off cuts the work short.
    constexpr int signIns = 24;
    std::vector<std::unique_ptr<OpenConnection>> pending;
    for (int i = 0; i < signIns; ++i)
        pending.push_back(std::make_unique<OpenConnection>(server));
    OpenConnection config(server);
    for (const auto &connection : pending)
        QVERIFY(connection->isEncrypted());
    QVERIFY(config.isEncrypted());
    for (int i = 0; i < signIns; ++i) {
        const std::string phone = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')).toStdString();
        pending.at(i)->post({{"action", "loginAppAccount"}, {"phone", phone}, {"password", "x"},
                             {"deviceId", "DV00C0FFEE00C0FFEE"}});
    }
    config.post({{"action", "getAppConfig"}});

    // The unrelated request is answered while most passwords are still being hashed.
    QVERIFY(config.hasAnswer(60'000));
    const auto stillHashing = std::count_if(pending.begin(), pending.end(),
                                            [](const auto &connection) { return !connection->hasAnswer(1); });
    QVERIFY2(stillHashing >= signIns / 2, qPrintable(QString::number(stillHashing)));
    for (const auto &connection : pending)
        QVERIFY(connection->hasAnswer(60'000));
}

namespace {

Json signInEnvelope(const QString &phone, const char *password, const char *deviceId)
{
    return {{"action", "loginAppAccount"}, {"phone", toStdString(phone)}, {"password", password},
            {"deviceId", deviceId}, {"platform", "windows"}};
}

QString madeUpPhone(int n)
{
    return QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0'));
}

} // namespace

void TstServerLimits::signInsAreServedThroughAFlood()
{
    ServerProcess server;
    QVERIFY2(server.start({"--seed-demo", "--enable-test-actions"}), qPrintable(server.errorString()));
    const char *ownDevice = "DV00C0FFEE00C0FFEE";
    const QHostAddress flooder(QStringLiteral("127.0.0.2"));
    const QHostAddress otherFlooder(QStringLiteral("127.0.0.3"));
    // 陈思远's first sign-in binds her device.
    QVERIFY(isTrue(server.post(signInEnvelope("13800000001", "study2027", ownDevice)).json, "success"));

    // Made-up phones from two addresses at once, more than the password checker takes, and
    // 陈思远 on her device from one of them last of all.
    std::vector<std::unique_ptr<OpenConnection>> flood;
    for (int i = 0; i < 80; ++i)
        flood.push_back(std::make_unique<OpenConnection>(server, i % 2 ? otherFlooder : flooder));
    OpenConnection student(server, flooder);
    for (const auto &connection : flood)
        QVERIFY(connection->isEncrypted());
    QVERIFY(student.isEncrypted());
    for (int i = 0; i < 80; ++i)
        flood.at(i)->post(signInEnvelope(madeUpPhone(i), "guess", ownDevice));
    student.post(signInEnvelope("13800000001", "study2027", ownDevice));
    const Json served = student.answer(60'000);
    QVERIFY2(isTrue(served, "success"), served.dump().c_str());

    int checkedFromFlooder = 0;
    for (int i = 0; i < 80; ++i) {
        const QString code = textOf(flood.at(i)->answer(60'000), "code");
        QVERIFY2(QStringList({"INVALID_CREDENTIALS", "TOO_MANY_ATTEMPTS", "SERVICE_BUSY"}).contains(code),
                 qPrintable(code));
        checkedFromFlooder += i % 2 == 0 && code == QStringLiteral("INVALID_CREDENTIALS");
    }
    // The flooding address has its budget of checks and no more, however they are sent.
    Json refused;
    for (int n = 100; n < 140 && !refused.contains("code"); ++n) {
        OpenConnection more(server, flooder);
        QVERIFY(more.isEncrypted());
        more.post(signInEnvelope(madeUpPhone(n), "guess", ownDevice));
        const Json answer = more.answer(60'000);
        if (textOf(answer, "code") == QStringLiteral("INVALID_CREDENTIALS"))
            ++checkedFromFlooder;
        else
            refused = answer;
    }
    QCOMPARE(checkedFromFlooder, 30);
    QCOMPARE(textOf(refused, "code"), QStringLiteral("TOO_MANY_ATTEMPTS"));
    QCOMPARE(textOf(refused, "msg"), QStringLiteral("登录尝试过于频繁，请 10 分钟后再试"));

    // A student's first sign-in from an address of its own is served; the flooding address
    // is served again once its window has passed.
    OpenConnection newcomer(server, QHostAddress(QStringLiteral("127.0.0.4")));
    QVERIFY(newcomer.isEncrypted());
    newcomer.post(signInEnvelope("13800000004", "welcome2027", "DV00000000000000A4"));
    QVERIFY(isTrue(newcomer.answer(60'000), "success"));
    QVERIFY(isTrue(server.post({{"action", "advanceServerClock"}, {"ms", 10 * 60'000}}).json, "success"));
    OpenConnection later(server, flooder);
    QVERIFY(later.isEncrypted());
    later.post(signInEnvelope("13800000005", "ranking2027", "DV00000000000000A5"));
    QVERIFY(isTrue(later.answer(60'000), "success"));
}

// Behind a balancer every connection comes from the balancer's address; its PROXY header
// names the client, and the sign-in budgets count clients by that.
void TstServerLimits::balancedClientsHaveBudgetsOfTheirOwn()
{
    ServerProcess server;
    const QHostAddress balancer(QStringLiteral("127.0.0.1"));
    QVERIFY2(server.start({"--seed-demo", "--proxy-protocol-from", balancer.toString()}),
             qPrintable(server.errorString()));
    const auto signInCode = [&](const char *client, int n) {
        OpenConnection connection(server, balancer,
                                  QByteArray("PROXY TCP4 ") + client + " 127.0.0.1 50000 443\r\n");
        if (!connection.isEncrypted())
            return QStringLiteral("no handshake");
        connection.post(signInEnvelope(madeUpPhone(n), "guess", "DV00000000000000B1"));
        return textOf(connection.answer(60'000), "code");
    };
    for (int n = 0; n < 30; ++n)
        QCOMPARE(signInCode("203.0.113.7", n), QStringLiteral("INVALID_CREDENTIALS"));
    QCOMPARE(signInCode("203.0.113.7", 30), QStringLiteral("TOO_MANY_ATTEMPTS"));
    QCOMPARE(signInCode("203.0.113.8", 31), QStringLiteral("INVALID_CREDENTIALS"));

    // From the balancer, a connection without its header is not served; from anywhere else,
    // one is served as it comes.
    OpenConnection headless(server, balancer);
    QVERIFY(!headless.isEncrypted());
    OpenConnection direct(server, QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(direct.isEncrypted());
    direct.post({{"action", "getAppConfig"}});
    QVERIFY(isTrue(direct.answer(60'000), "success"));
}

QTEST_GUILESS_MAIN(TstServerLimits)
#include "tst_server_limits.moc"
