/*
 * Runs the server as a separate process and checks how it answers broken bodies, unknown actions,
 * configuration requests and security reports, and what it logs. Every case starts a ServerProcess
 * of its own, so settings, stored rows and rate-limit counts do not carry over between cases. Json
 * values go out through post() and raw bytes through postBody(); the HTTP status and the code
 * inside the JSON are then compared separately, because many refusals arrive with status 200.
 * Cases that examine the database or the log stop the server first and then read what it left
 * behind.
 */
#include "support/server_process.h"

#include <QDateTime>
#include <QtTest>

// The server as a client meets it: a real process over HTTPS, trusting only the test CA.
class TstServer : public QObject
{
    Q_OBJECT

private slots:
    void badRequest_data();
    void badRequest();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
    void unknownAction_data();
    void unknownAction();
    void appConfigDefaults();
    void appConfigSetAndRemove();
    void rejectsBadConfigArgument_data();
    void rejectsBadConfigArgument();
    void gatewayWrap();
    void securityEventStored();
    void unverifiedSecurityEventsAreLimited_data();
    void unverifiedSecurityEventsAreLimited();
    void unverifiedSecurityEventsAreRateLimited();
    void logHoldsOnlyAllowedFields();
};

namespace {

// The nullable columns stay QVariant so that a case can tell SQL NULL from an empty string, a
// difference toString() would hide.
struct SecurityEventRow
{
    QVariant phone, type, deviceId, platform;
    qint64 receivedAtMs;
    bool verified;
};

// Rows are ordered by id, so cases can address them by index. The positions passed to row.at()
// have to follow the column order of the SELECT.
QList<SecurityEventRow> readSecurityEvents(const TestDatabase &database)
{
    QList<SecurityEventRow> rows;
    for (const QVariantList &row :
         database.rows(QStringLiteral("SELECT phone, type, device_id, platform, received_at_ms,"
                                      " verified FROM security_events ORDER BY id")))
        rows.append({row.at(0), row.at(1), row.at(2), row.at(3), row.at(4).toLongLong(), row.at(5).toBool()});
    return rows;
}

// success is the JSON boolean false, not merely missing.
bool isFailure(const Json &answer)
{
    // contains() has to come first: at() on a constant Json throws when the key is missing.
    return answer.contains("success") && answer.at("success") == false;
}

} // namespace

void TstServer::badRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    // The text ends right after the colon, so the parser runs out of input inside an object.
    QTest::newRow("not JSON") << QByteArray("{\"action\": ");
    QTest::newRow("empty body") << QByteArray();
    // This row and the next are valid JSON, but an envelope has to be an object; being parseable
    // is not enough.
    QTest::newRow("array") << QByteArray(R"([{"action":"getAppConfig"}])");
    QTest::newRow("string") << QByteArray(R"("getAppConfig")");
    // The byte 0xFF never occurs in valid UTF-8. The JSON around it is well formed, so only the
    // encoding can cause the refusal.
    QTest::newRow("malformed UTF-8") << QByteArray("{\"action\":\"getAppConfig\",\"x\":\"\xff\"}");
}

void TstServer::badRequest()
{
    QFETCH(QByteArray, body);
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // These bodies need postBody(): post() starts from a Json value and could not carry text that
    // is no valid JSON.
    const PostedAnswer answer = server.postBody(body);
    QCOMPARE(answer.httpStatus, 400);
    QVERIFY(isFailure(answer.json));
    QCOMPARE(textOf(answer.json, "code"), "BAD_REQUEST");
    QVERIFY(!textOf(answer.json, "msg").isEmpty());
}

// Arrays nested deep in a sign-in field, before any session check: refused as a bad request
// when the body fits the size limit, refused for its size when it does not (the ~400 KB,
// 200,000-deep form), and the server goes on answering either way.
void TstServer::deepNestingIsRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("30,000 deep, within the body limit") << 30000 << 400;
    QTest::newRow("200,000 deep, about 400 KB") << 200000 << 413;
}

void TstServer::deepNestingIsRefused()
{
    QFETCH(int, depth);
    QFETCH(int, httpStatus);
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // The brackets balance, so depth is the only unusual thing about the value. A depth of 30,000
    // gives 60,000 bytes of brackets, and 200,000 gives 400,000, which is what takes the second
    // row over the size limit.
    const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
    const PostedAnswer refused = server.postBody(
        R"({"action":"loginAppAccount","phone":"13800000001","deviceId":"DV0000000000000001","password":)"
        + deep + "}");
    QCOMPARE(refused.httpStatus, httpStatus);
    // For the 413 row only the status is compared, not the code in the body.
    if (httpStatus == 400)
        QCOMPARE(textOf(refused.json, "code"), "BAD_REQUEST");

    // Deep nesting can exhaust the stack of a recursive parser and end the whole process, so the
    // refusal alone proves too little; the same process must still answer an ordinary request.
    const PostedAnswer after = server.post({{"action", "getAppConfig"}, {"platform", "windows"}});
    QCOMPARE(after.httpStatus, 200);
    QVERIFY(isTrue(after.json, "success"));
}

void TstServer::unknownAction_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no action") << QByteArray(R"({"requestId":"r1"})");
    QTest::newRow("unknown name") << QByteArray(R"({"action":"dropEverything"})");
    QTest::newRow("action not text") << QByteArray(R"({"action":7})");
    // Action names are matched with regard to case, so a capital first letter makes a known action
    // unknown.
    QTest::newRow("wrong case") << QByteArray(R"({"action":"GetAppConfig"})");
}

void TstServer::unknownAction()
{
    QFETCH(QByteArray, body);
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const PostedAnswer answer = server.postBody(body);
    // The envelope itself was readable, so the failure travels in the JSON under status 200,
    // unlike the 400 that badRequest() expects.
    QCOMPARE(answer.httpStatus, 200);
    QVERIFY(isFailure(answer.json));
    QCOMPARE(textOf(answer.json, "code"), "UNKNOWN_ACTION");
    QVERIFY(!textOf(answer.json, "msg").isEmpty());
}

void TstServer::appConfigDefaults()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    const PostedAnswer answer = server.post({{"action", "getAppConfig"}, {"platform", "windows"}});
    QCOMPARE(answer.httpStatus, 200);
    // Comparing the dumped text also fixes the order of the keys and rules out additional ones,
    // which separate lookups would not notice.
    QCOMPARE(answer.json.dump(),
             R"({"success":true,"config":{"minVersion":"1.0.0","latestVersion":"1.1.15"}})");
}

void TstServer::appConfigSetAndRemove()
{
    ServerProcess server;
    // Each --set-config takes one key=value pair. A dotted key such as downloadUrls.windows ends
    // up in a nested object, disabled becomes a JSON boolean, and latestVersion, which is not set
    // here, keeps its default.
    QVERIFY2(server.start({"--set-config", "disabled=true", "--set-config", "minVersion=1.2",
                           "--set-config", "notice=系统维护至 18:00", "--set-config",
                           "downloadUrls.windows=https://example.test/setup.exe", "--set-config",
                           "downloadUrl=https://example.test/"}),
             qPrintable(server.errorString()));
    QCOMPARE(server.post({{"action", "getAppConfig"}}).json["config"],
             Json::parse(R"({"disabled":true,"minVersion":"1.2","latestVersion":"1.1.15",
                             "notice":"系统维护至 18:00",
                             "downloadUrls":{"windows":"https://example.test/setup.exe"},
                             "downloadUrl":"https://example.test/"})"));

    // Settings persist across restarts; an empty value removes one, false is kept as false.
    server.stop();
    // The same ServerProcess object is started again, so it meets the settings stored before.
    // minVersion and downloadUrl are not mentioned and must survive; emptying the only entry of
    // downloadUrls removes the whole object, and emptying latestVersion drops even its default.
    QVERIFY2(server.start({"--set-config", "disabled=false", "--set-config", "notice=",
                           "--set-config", "downloadUrls.windows=", "--set-config",
                           "latestVersion="}),
             qPrintable(server.errorString()));
    QCOMPARE(server.post({{"action", "getAppConfig"}}).json["config"],
             Json::parse(R"({"disabled":false,"minVersion":"1.2",
                             "downloadUrl":"https://example.test/"})"));
}

void TstServer::rejectsBadConfigArgument_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("unknown key") << "maxVersion=9";
    QTest::newRow("disabled not a boolean") << "disabled=yes";
    // The key is a known one, so only the missing equals sign can be the reason; "notice=" would
    // be valid and remove the setting.
    QTest::newRow("no equals sign") << "notice";
    QTest::newRow("no key") << "=1.0.0";
}

void TstServer::rejectsBadConfigArgument()
{
    QFETCH(QString, change);
    ServerProcess server;
    // A bad setting has to keep the server from starting at all, so that it is not silently
    // ignored.
    QVERIFY(!server.start({"--set-config", change}));
}

void TstServer::gatewayWrap()
{
    ServerProcess server;
    QVERIFY2(server.start({"--gateway-wrap"}), qPrintable(server.errorString()));

    const PostedAnswer config = server.post({{"action", "getAppConfig"}});
    QCOMPARE(config.httpStatus, 200);
    // With --gateway-wrap the answer is an object whose only key is body, holding the real answer
    // as a JSON string. It therefore has to be parsed a second time before its fields can be read.
    QCOMPARE(config.json.size(), 1u);
    QVERIFY(config.json["body"].is_string());
    QCOMPARE(Json::parse(config.json["body"].get<std::string>()).dump(),
             R"({"success":true,"config":{"minVersion":"1.0.0","latestVersion":"1.1.15"}})");

    const PostedAnswer bad = server.postBody("[]");
    // Wrapping leaves the HTTP status alone: it is still 400, while the code has moved into the
    // wrapped text.
    QCOMPARE(bad.httpStatus, 400);
    QCOMPARE(textOf(Json::parse(bad.json["body"].get<std::string>()), "code"), "BAD_REQUEST");
}

void TstServer::securityEventStored()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // This reading and the one taken after stop() bracket the time the server writes, so
    // receivedAtMs can be checked without knowing it exactly.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    // The type has capitals and a trailing space. It is still accepted as a known type, yet the
    // row must keep the received spelling, so matching and storing use different forms.
    const PostedAnswer full = server.post({{"action", "reportSecurityEvent"},
                                          {"sessionToken", "t"},
                                          {"phone", "13800000000"},
                                          {"type", "Screen_Record "},
                                          {"deviceId", "DV0123456789ABCDEF"},
                                          {"platform", "windows"}});
    QCOMPARE(full.json, Json::parse(R"({"success":true})"));
    const PostedAnswer withoutDevice = server.post({{"action", "reportSecurityEvent"},
                                                   {"phone", "13800000000"},
                                                   {"type", "screenshot"},
                                                   {"platform", "windows"}});
    QVERIFY(isTrue(withoutDevice.json, "success"));
    // A report without a type is refused and must leave no row, which the count of two further
    // down confirms.
    const PostedAnswer withoutType =
        server.post({{"action", "reportSecurityEvent"}, {"phone", "13800000000"}});
    QVERIFY(isFailure(withoutType.json));

    server.stop();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QList<SecurityEventRow> rows = readSecurityEvents(server.database());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].phone.toString(), "13800000000");
    QCOMPARE(rows[0].type.toString(), "Screen_Record "); // exactly as received
    QCOMPARE(rows[0].deviceId.toString(), "DV0123456789ABCDEF");
    QCOMPARE(rows[0].platform.toString(), "windows");
    QVERIFY(rows[0].receivedAtMs >= before && rows[0].receivedAtMs <= after);
    QCOMPARE(rows[1].type.toString(), "screenshot");
    // A device id that was not sent is stored as NULL, not as an empty string.
    QVERIFY(rows[1].deviceId.isNull());
    // Neither came with a live session: the phone is only what the client claimed.
    QVERIFY(!rows[0].verified && !rows[1].verified);
}

void TstServer::unverifiedSecurityEventsAreLimited_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<bool>("stored");
    QTest::newRow("screen recording") << QByteArray(R"({"type":"screen_record"})") << true;
    QTest::newRow("mirroring") << QByteArray(R"({"type":"screen_mirror"})") << true;
    QTest::newRow("capture proxy") << QByteArray(R"({"type":"Capture_Proxy_Hooked"})") << true;
    QTest::newRow("type the client does not tell apart")
        << QByteArray(R"({"type":"anything_at_all"})") << false;
    QTest::newRow("blank type") << QByteArray(R"({"type":"  "})") << false;
    // The text starts with a known type but is 13 + 60 = 73 characters long; a known beginning
    // does not get it accepted.
    QTest::newRow("long type") << QByteArray(R"({"type":"screen_record)" + QByteArray(60, 'x') + R"("})")
                               << false;
    // The type is a valid one here and in the next row, so the refusal can only come from the
    // other field.
    QTest::newRow("phone that is none") << QByteArray(R"({"type":"screenshot","phone":"admin"})")
                                        << false;
    QTest::newRow("long device id")
        << QByteArray(R"({"type":"screenshot","deviceId":")" + QByteArray(100, 'D') + R"("})") << false;
}

void TstServer::unverifiedSecurityEventsAreLimited()
{
    QFETCH(QByteArray, fields);
    QFETCH(bool, stored);
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    // The row supplies the fields under test and the common ones are added to it. No sessionToken
    // is set, which is what makes the report unverified.
    Json envelope = Json::parse(fields.constData());
    envelope["action"] = "reportSecurityEvent";
    envelope["platform"] = "windows";
    const PostedAnswer answer = server.post(envelope);
    QCOMPARE(answer.httpStatus, 200);
    QCOMPARE(isTrue(answer.json, "success"), stored);
    if (!stored)
        QCOMPARE(textOf(answer.json, "code"), "INVALID_ARGUMENT");
    server.stop();
    // A refused report must leave nothing behind, so the table holds one row or none.
    QCOMPARE(readSecurityEvents(server.database()).size(), stored ? 1 : 0);
}

void TstServer::unverifiedSecurityEventsAreRateLimited()
{
    ServerProcess server;
    // This option makes advanceServerClock available, so the ten-minute window can pass without
    // real waiting.
    QVERIFY2(server.start({"--enable-test-actions"}), qPrintable(server.errorString()));
    const Json report = {{"action", "reportSecurityEvent"}, {"phone", "13800000000"},
                         {"type", "screenshot"}, {"platform", "windows"}};

    // Sixty in ten minutes, then the rest wait for the window to move on.
    for (int i = 0; i < 60; ++i)
        QVERIFY2(isTrue(server.post(report).json, "success"), qPrintable(QString::number(i)));
    const PostedAnswer refused = server.post(report);
    // Exceeding the rate has its own HTTP status, whereas a refused argument comes back with 200.
    QCOMPARE(refused.httpStatus, 429);
    QCOMPARE(textOf(refused.json, "code"), "RATE_LIMITED");
    // 10 * 60'000 is 600,000 ms, the full ten minutes, after which the next report is accepted
    // again.
    QVERIFY(isTrue(server.post({{"action", "advanceServerClock"}, {"ms", 10 * 60'000}}).json, "success"));
    QVERIFY(isTrue(server.post(report).json, "success"));

    server.stop();
    // 60 reports before the limit and 1 after the clock moved make 61; the refused one was not
    // stored.
    QCOMPARE(readSecurityEvents(server.database()).size(), 61);
}

void TstServer::logHoldsOnlyAllowedFields()
{
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // The same marker goes into tokens, a password and a report type, so one search of the log
    // covers all of these places.
    const QString secret = QStringLiteral("S3cr3tValue");

    const QList<Json> envelopes = {
        {{"action", "getAppConfig"}, {"requestId", "r-1"}, {"sessionToken", "tok" + secret.toStdString()}},
        {{"action", "loginAppAccount"}, {"requestId", "r-2"}, {"phone", "13800000000"},
         {"password", "pw" + secret.toStdString()}},
        {{"action", "reportSecurityEvent"}, {"requestId", "r-3"}, {"phone", "13800000000"},
         {"type", secret.toStdString()}, {"sessionToken", secret.toStdString()}},
        // A request id that tries to start a forged log line.
        {{"action", "getAppConfig"}, {"requestId", "r-4\n2020-01-01 code=OK"}},
    };
    // Status 200 is expected even where the sign-in or the report is refused, since such refusals
    // are told in the JSON.
    for (const Json &envelope : envelopes)
        QCOMPARE(server.post(envelope).httpStatus, 200);
    // The closing brace is missing, so the password sits in a body that cannot be parsed. An error
    // message quoting its input would carry the password into the log.
    QCOMPARE(server.postBody(("{\"password\":\"" + secret + "\"").toUtf8()).httpStatus, 400);
    server.stop();

    const QString log = server.standardError();
    QVERIFY2(!log.contains(secret), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("13800000000")));
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    // Four envelopes and the unparseable body make five lines. If the line break inside the last
    // request id were written as it is, there would be a sixth.
    QCOMPARE(lines.size(), envelopes.size() + 1);
    QVERIFY(lines[0].contains(QStringLiteral("action=getAppConfig requestId=r-1 code=OK elapsedMs=")));
    QVERIFY(lines[1].contains(QStringLiteral("action=loginAppAccount requestId=r-2 code=")));
    QVERIFY(lines[4].contains(QStringLiteral("code=BAD_REQUEST")));
}

QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
