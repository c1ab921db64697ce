/*
 * Sends sign-in, session, course and ranking requests to one seeded server and compares the
 * answers with the demo data. Most slots share that server, and with it the database, the clock
 * and the failed attempts per phone, so their declaration order matters. signIn() remembers each
 * token it is given, call() sends other actions under a token, and
 * secretsStayOutOfDatabaseAndLog() searches for all remembered tokens. That slot and
 * sessionExpires() restart the server without test actions, so cases that move its clock have to
 * come before them.
 */
#include "support/server_process.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Accounts, sessions and the catalogue as a client meets them: one seeded server process
// over HTTPS, shared by the cases (seeding derives every demo password once).
class TstServerAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signInAnswer_data();
    void signInAnswer();
    void unknownPhoneAndWrongPasswordLookAlike();
    void repeatedWrongPasswordsMakeThePhoneWait();
    void signInRefused_data();
    void signInRefused();
    void firstSignInBindsTheDevice();
    void resumeAndSignOut();
    void accountActionsNeedASession_data();
    void accountActionsNeedASession();
    void coursesAreTheAccountsOwn();
    void classLearningPendingOrComputed();
    void securityEventTakesPhoneFromSession();
    void secretsStayOutOfDatabaseAndLog();
    void sessionExpires();
    void rejectsBadSessionTtl_data();
    void rejectsBadSessionTtl();

private:
    Json signIn(const char *phone, const char *password, bool bootstrap = true,
                const char *deviceId = testDevice);
    Json call(const char *action, const Json &token, Json data = Json::object());

    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    ServerProcess m_server;
    // Filled by signIn() across the slots and read once, when the database and the log are
    // searched for leaked tokens.
    QStringList m_issuedTokens;
};

namespace {

const QStringList bootstrapKeys = {"userProfile", "courses", "materials", "serviceGroups",
                                   "liveSessions", "watermarkPolicy", "classLearning",
                                   "classLearningPending"};

// Keeps the order in which the courses were sent, so comparing the result checks the order as well
// as the set. An answer without courses makes at() throw.
QStringList courseIdsOf(const Json &answer)
{
    QStringList ids;
    const Json &courses = answer.at("courses");
    for (auto course = courses.begin(); course != courses.end(); ++course)
        ids << textOf(*course, "id");
    return ids;
}

bool hasChinese(const QString &text)
{
    // One character between U+4E00 and U+9FFF, the basic block of Chinese characters, is enough.
    // Cases use this to check that a message is written in Chinese without fixing its wording.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

} // namespace

void TstServerAccounts::initTestCase()
{
    // The demo seed supplies the accounts and courses, and the test actions provide
    // advanceServerClock for the case on repeated wrong passwords.
    QVERIFY2(m_server.start({"--seed-demo", "--enable-test-actions"}), qPrintable(m_server.errorString()));
}

Json TstServerAccounts::signIn(const char *phone, const char *password, bool bootstrap,
                               const char *deviceId)
{
    Json envelope = {{"action", "loginAppAccount"}, {"account", phone},   {"phone", phone},
                     {"password", password},        {"deviceId", deviceId},
                     {"deviceName", "Veltrano Student App"}, {"platform", "windows"},
                     {"deviceFingerprint", ""},     {"sessionToken", ""},
                     {"requestId", "r-login"},      {"progressProtocol", 2}};
    // The presence of this field is what brings the bootstrap data: when it is left out, none of
    // the bootstrapKeys may appear in the answer, as signInAnswer() checks.
    if (bootstrap)
        envelope["deferLearningStats"] = true;
    const Json answer = m_server.post(envelope).json;
    // A refusal has no token. Remembering an empty string for it would spoil the later search,
    // because every text contains the empty string.
    if (isTrue(answer, "success"))
        m_issuedTokens << textOf(answer, "sessionToken");
    return answer;
}

Json TstServerAccounts::call(const char *action, const Json &token, Json data)
{
    // token is a Json value so that a sessionToken taken from an answer can be passed on directly.
    // It and the action are written last and would replace fields of the same name in data.
    data["action"] = action;
    data["sessionToken"] = token;
    return m_server.post(data).json;
}

void TstServerAccounts::signInAnswer_data()
{
    QTest::addColumn<bool>("bootstrap");
    QTest::newRow("with bootstrap") << true;
    QTest::newRow("without bootstrap") << false;
}

void TstServerAccounts::signInAnswer()
{
    QFETCH(bool, bootstrap);
    const Json answer = signIn("13800000001", "study2027", bootstrap);
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    // The whole object is compared, so a further field about the user would fail the case too.
    QCOMPARE(answer.at("user"), Json::parse(R"({"name":"陈思远","realName":"陈思远",
        "displayName":"陈思远","phone":"13800000001","role":"student"})"));
    // 64 hexadecimal digits stand for 32 bytes; capitals are not allowed.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                .match(textOf(answer, "sessionToken")).hasMatch());

    // The list is built by walking bootstrapKeys, so it follows that order whatever order the
    // answer has. A key that is missing or unexpectedly present changes the result.
    QStringList present;
    for (const QString &key : bootstrapKeys) {
        if (answer.contains(toStdString(key)))
            present << key;
    }
    // Without the bootstrap the members read below do not exist, so the case has to end here.
    if (!bootstrap) {
        QCOMPARE(present, QStringList());
        return;
    }
    // classLearningPending is absent because this account gets its figures at once;
    // classLearningPendingOrComputed() covers an account that has to ask for them.
    QCOMPARE(present, QStringList({"userProfile", "courses", "materials", "serviceGroups",
                                   "liveSessions", "watermarkPolicy", "classLearning"}));
    QCOMPARE(textOf(answer.at("userProfile"), "primaryDirection"), "electronic_communication");
    QCOMPARE(courseIdsOf(answer), QStringList({"C27-COMM", "C27-MATH"}));

    // Lessons carry the account's progress; unpublished lessons and their materials are
    // not sent at all.
    const Json &course = answer.at("courses").at(0);
    QCOMPARE(course.at("lessons").size(), 9u);
    const Json &first = course.at("lessons").at(0);
    QCOMPARE(textOf(first, "groupName"), "第一章 确知信号与随机过程");
    QCOMPARE(first.at("progress").at("completed"), true);
    // A lesson without progress leaves the member out instead of sending zeros, and
    // coursesAreTheAccountsOwn() counts on that.
    QVERIFY(!course.at("lessons").at(2).contains("progress"));
    QVERIFY(course.at("entitlement").at("validUntil").get<qint64>() > 0);
    // Searching the dumped text finds the material's id at any depth, not only where it would be
    // expected.
    QVERIFY(answer.at("materials").dump().find("M-COMM-04") == std::string::npos);
    QCOMPARE(answer.at("serviceGroups").size(), 2u);
    QCOMPARE(textOf(answer.at("serviceGroups").at(0), "qqGroup"), "736201458");

    // The live session on air comes first; the planned one is the math course's.
    const Json &live = answer.at("liveSessions");
    QCOMPARE(live.size(), 2u);
    QCOMPARE(textOf(live.at(0), "status"), "live");
    QCOMPARE(textOf(live.at(1), "status"), "planning");
    // The start is compared with the current time, so a fixed date in the seed would sooner or
    // later make this fail.
    QVERIFY(live.at(1).at("startsAt").get<qint64>() > QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(answer.at("watermarkPolicy").at("enabled"), true);
}

void TstServerAccounts::unknownPhoneAndWrongPasswordLookAlike()
{
    const Json wrongPassword = signIn("13800000001", "study2028");
    const Json unknownPhone = signIn("13811112222", "study2027");
    QCOMPARE(textOf(wrongPassword, "code"), "INVALID_CREDENTIALS");
    QVERIFY(hasChinese(textOf(wrongPassword, "msg")));
    // The full text is compared: neither the code nor the message nor an additional field may show
    // whether a phone has an account.
    QCOMPARE(unknownPhone.dump(), wrongPassword.dump());
}

void TstServerAccounts::repeatedWrongPasswordsMakeThePhoneWait()
{
    // Five wrong passwords are free; then the phone waits a minute before any password,
    // the right one included, is checked again. An unknown phone waits alike.
    for (const char *phone : {"13900000001", "13811119999"}) {
        // The fifth wrong password is still answered as wrong; only the sixth attempt meets the
        // wait.
        for (int attempt = 0; attempt < 5; ++attempt)
            QCOMPARE(textOf(signIn(phone, "guess"), "code"), "INVALID_CREDENTIALS");
        // For the first phone this is the right password, so the answer shows that the wait is
        // applied before the password counts.
        const Json waiting = signIn(phone, "owner2027", false);
        QCOMPARE(textOf(waiting, "code"), "TOO_MANY_ATTEMPTS");
        QCOMPARE(textOf(waiting, "msg"), QStringLiteral("密码错误次数过多，请 1 分钟后再试"));
    }
    // Other phones are not held up.
    QVERIFY(isTrue(signIn("13800000003", "physics2027", false), "success"));

    // 61,000 ms is one second more than the minute to wait. The clock is not set back, so the
    // slots that follow on this server run with it advanced.
    QVERIFY(isTrue(m_server.post({{"action", "advanceServerClock"}, {"ms", 61'000}}).json, "success"));
    QVERIFY(isTrue(signIn("13900000001", "owner2027", false), "success"));
    // A right password starts the phone afresh; a further failure has four more behind it.
    QCOMPARE(textOf(signIn("13900000001", "guess"), "code"), "INVALID_CREDENTIALS");
    // One failure after the fresh start is below the limit of five, so the right password is
    // accepted at once.
    QVERIFY(isTrue(signIn("13900000001", "owner2027", false), "success"));
    // The unknown phone failed again after its wait: now it waits two minutes.
    QCOMPARE(textOf(signIn("13811119999", "guess"), "code"), "INVALID_CREDENTIALS");
    // The guess before this one was checked and refused, and it was enough to bring the next wait.
    // Sitting out a wait therefore does not clear the earlier failures, as a right password does.
    QCOMPARE(textOf(signIn("13811119999", "guess"), "msg"),
             QStringLiteral("密码错误次数过多，请 2 分钟后再试"));
}

void TstServerAccounts::signInRefused_data()
{
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("code");
    QTest::newRow("disabled") << QByteArray("13800000007") << QByteArray("paused2027")
                              << "ACCOUNT_DISABLED";
    // A wrong password says nothing about the account's state.
    QTest::newRow("disabled, wrong password") << QByteArray("13800000007") << QByteArray("x")
                                              << "INVALID_CREDENTIALS";
    // The password is right, but the seed has bound this account to a device other than
    // testDevice.
    QTest::newRow("bound to another device") << QByteArray("13800000006")
                                             << QByteArray("device2027") << "DEVICE_BOUND_OTHER";
    // This row, the next one and the earlier wrong password add at most three failures to this
    // phone, which stays below the five that would replace the expected code with a wait.
    QTest::newRow("empty password") << QByteArray("13800000001") << QByteArray()
                                    << "INVALID_CREDENTIALS";
    QTest::newRow("password with a space") << QByteArray("13800000001")
                                           << QByteArray("study2027 ") << "INVALID_CREDENTIALS";
}

void TstServerAccounts::signInRefused()
{
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, password);
    QFETCH(QString, code);
    const Json answer = signIn(phone.constData(), password.constData());
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    QVERIFY(hasChinese(textOf(answer, "msg")));
    // This matters most in the rows with a right password, where the server knows the account and
    // still must not hand out a token or user data.
    QVERIFY(!answer.contains("sessionToken"));
    QVERIFY(!answer.contains("user"));
}

void TstServerAccounts::firstSignInBindsTheDevice()
{
    // No other slot signs in with this phone, so it is not yet bound to testDevice and the first
    // device to appear becomes its own.
    QVERIFY(isTrue(signIn("13800000004", "welcome2027", false, "DVAAAA0000BBBB1111"), "success"));
    QCOMPARE(textOf(signIn("13800000004", "welcome2027", false, "DVCCCC2222DDDD3333"), "code"),
             "DEVICE_BOUND_OTHER");
    // The refused attempt must not have moved the binding: the first device still gets in.
    QVERIFY(isTrue(signIn("13800000004", "welcome2027", false, "DVAAAA0000BBBB1111"), "success"));
}

void TstServerAccounts::resumeAndSignOut()
{
    const Json token = signIn("13800000002", "control2027", false).at("sessionToken");
    const Json resumed = call("resumeAppSession", token,
                              {{"deviceId", testDevice}, {"deferLearningStats", true}});
    QVERIFY2(isTrue(resumed, "success"), resumed.dump().c_str());
    QCOMPARE(textOf(resumed.at("user"), "phone"), "13800000002");
    QCOMPARE(courseIdsOf(resumed), QStringList({"C27-CTRL", "C27-MATH"}));
    // Resuming issues no new token; the client goes on using the one it has.
    QVERIFY(!resumed.contains("sessionToken"));

    // The token only works on the device it was issued to.
    QCOMPARE(textOf(call("resumeAppSession", token, {{"deviceId", "DVFFFF0000FFFF0000"}}), "code"),
             "DEVICE_BOUND_OTHER");

    QVERIFY(isTrue(call("logoutAppSession", token), "success"));
    // Sent from the right device, so only the sign-out can explain the refusal.
    const Json revoked = call("resumeAppSession", token, {{"deviceId", testDevice}});
    QCOMPARE(textOf(revoked, "code"), "SESSION_INVALID");
    QVERIFY(hasChinese(textOf(revoked, "msg")));
    QCOMPARE(textOf(call("listMyCourses", token), "code"), "SESSION_INVALID");
    // Signing out twice, or with nothing, still succeeds.
    QVERIFY(isTrue(call("logoutAppSession", token), "success"));
    QVERIFY(isTrue(call("logoutAppSession", ""), "success"));
}

void TstServerAccounts::accountActionsNeedASession_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("code");
    for (const char *action : {"listMyCourses", "listClassLearningStats", "resumeAppSession"}) {
        QTest::addRow("%s, no token", action) << QByteArray(action) << QByteArray()
                                              << "SESSION_REQUIRED";
        QTest::addRow("%s, blank token", action) << QByteArray(action) << QByteArray("  ")
                                                 << "SESSION_REQUIRED";
        // 64 times the letter a has the form of a real token, so nothing but the lookup can refuse
        // it. A token that is missing or blank counts as not given and has a different code.
        QTest::addRow("%s, unknown token", action)
            << QByteArray(action) << QByteArray(64, 'a') << "SESSION_INVALID";
    }
}

void TstServerAccounts::accountActionsNeedASession()
{
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, token);
    QFETCH(QString, code);
    // A phone and a device id are sent along to show that they do not replace a session.
    const Json answer =
        call(action.constData(), token.toStdString(), {{"phone", "13800000001"}, {"deviceId", testDevice}});
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    QVERIFY(!answer.contains("courses"));
    QVERIFY(!answer.contains("classLearning"));
}

void TstServerAccounts::coursesAreTheAccountsOwn()
{
    // The physics student's math entitlement has ended; the phone in the request is
    // another account's and must not matter.
    const Json token = signIn("13800000003", "physics2027", false).at("sessionToken");
    const Json answer = call("listMyCourses", token, {{"phone", "13800000001"}});
    QVERIFY(isTrue(answer, "success"));
    QCOMPARE(courseIdsOf(answer), QStringList({"C27-PHYS"}));
    const Json &lessons = answer.at("courses").at(0).at("lessons");
    int withProgress = 0;
    // Only lessons with progress have the member, so counting it gives the number of lessons this
    // account has started.
    for (auto lesson = lessons.begin(); lesson != lessons.end(); ++lesson)
        withProgress += lesson->contains("progress") ? 1 : 0;
    QCOMPARE(withProgress, 1);
}

void TstServerAccounts::classLearningPendingOrComputed()
{
    const Json pending = signIn("13800000005", "ranking2027");
    // With figures deferred, the answer has the flag in place of classLearning, and the client
    // fetches them with listClassLearningStats as the next call does.
    QCOMPARE(pending.at("classLearningPending"), true);
    QVERIFY(!pending.contains("classLearning"));

    const Json stats = call("listClassLearningStats", pending.at("sessionToken")).at("classLearning");
    QCOMPARE(textOf(stats, "classId"), "CLS-27-COMM-1");
    QCOMPARE(stats.at("totalMembers"), 3);
    // Three members with watch time, most first; the own row matches the own figures.
    const Json &rows = stats.at("rows");
    QCOMPARE(rows.size(), 3u);
    // Rank i + 1 at index i means ranks without gaps, starting at 1. Equal watch times are
    // allowed, so neighbours are compared with >=, and the first row has none before it.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i).at("rank"), i + 1);
        if (i > 0)
            QVERIFY(rows.at(i - 1).at("totalWatchMs") >= rows.at(i).at("totalWatchMs"));
        if (rows.at(i).at("isMe") == true) {
            QCOMPARE(stats.at("myRank"), i + 1);
            QCOMPARE(stats.at("myWatchMs"), rows.at(i).at("totalWatchMs"));
        }
    }
    QCOMPARE(stats.at("myRank"), 1);
    QCOMPARE(stats.at("completedLessons"), 2);
    // Names leave the server masked to one character (周明轩, 陈思远, 孙婉清).
    QStringList names;
    for (auto row = rows.begin(); row != rows.end(); ++row)
        names << textOf(*row, "displayName");
    // The rows come in order of watch time, which does not matter here, so both lists are sorted
    // before they are compared.
    names.sort();
    QStringList expectedNames = {QStringLiteral("周*"), QStringLiteral("孙*"), QStringLiteral("陈*")};
    expectedNames.sort();
    QCOMPARE(names, expectedNames);

    // A classmate without the flag gets the same class computed in the bootstrap.
    const Json computed = signIn("13800000001", "study2027").at("classLearning");
    // Second place, since the account above holds rank 1 in the same class.
    QCOMPARE(computed.at("myRank"), 2);
    // Integer arithmetic from left to right: 242000 * 6 / 10 is 145200, and with 185000 that makes
    // 330200 ms. Writing 6 / 10 in brackets would give 0.
    QCOMPARE(computed.at("myWatchMs"), 185000 + 242000 * 6 / 10);

    // An account in no class gets an empty object.
    QCOMPARE(signIn("13900000001", "owner2027").at("classLearning"), Json::object());
}

void TstServerAccounts::securityEventTakesPhoneFromSession()
{
    const Json token = signIn("13800000003", "physics2027", false).at("sessionToken");
    QVERIFY(isTrue(call("reportSecurityEvent", token,
                        {{"phone", "13999999999"}, {"type", "screenshot"}, {"platform", "windows"}}),
                   "success"));
    // An unknown token does not get the report refused; it is stored with the phone the client
    // claimed.
    QVERIFY(isTrue(call("reportSecurityEvent", "stale",
                        {{"phone", "13999999999"}, {"type", "screen_record"}, {"platform", "windows"}}),
                   "success"));
    // Only the report with a live session is marked verified.
    QCOMPARE(m_server.database().columnOne(
                       "SELECT phone || ':' || type || ':' || verified FROM security_events ORDER BY id"),
             QStringList({"13800000003:screenshot:1", "13999999999:screen_record:0"}));
}

void TstServerAccounts::secretsStayOutOfDatabaseAndLog()
{
    const QString token = textOf(signIn("13900000002", "admin2027", false), "sessionToken");
    QVERIFY(!token.isEmpty());
    m_server.stop();
    const QString log = m_server.standardError();
    const QByteArray stored = m_server.database().everythingStored();
    QVERIFY(!stored.isEmpty());

    // Guards against a search that looks for nothing. More than five tokens have to be there, so
    // this slot relies on earlier ones having signed in.
    QVERIFY(m_issuedTokens.size() > 5);
    for (const QString &issued : std::as_const(m_issuedTokens)) {
        QVERIFY(!stored.contains(issued.toLatin1()));
        QVERIFY(!log.contains(issued));
    }
    for (const char *password : {"study2027", "control2027", "physics2027", "admin2027", "paused2027"}) {
        QVERIFY2(!stored.contains(password), password);
        QVERIFY2(!log.contains(QLatin1String(password)), password);
    }
    // Sessions are found by the token's SHA-256; passwords are salted, each differently.
    const QString tokenHash = QString::fromLatin1(
        QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
    // The hash is taken over the 64 characters of the token as text, not over the 32 bytes they
    // stand for.
    QCOMPARE(m_server.database().columnOne("SELECT COUNT(*) FROM sessions WHERE token_hash = ?",
                                           {tokenHash}),
             QStringList({"1"}));
    QSet<QByteArray> salts;
    const QList<QVariantList> saltRows = m_server.database().rows("SELECT password_salt FROM accounts");
    for (const QVariantList &row : saltRows)
        salts.insert(row.value(0).toByteArray());
    // A set drops duplicates, so equal sizes mean that no two accounts share a salt.
    QCOMPARE(salts.size(), saltRows.size());
    // The minimum over all accounts is checked, so not a single one may have fewer than 100,000
    // iterations.
    QVERIFY(m_server.database().columnOne("SELECT MIN(password_iterations) FROM accounts")
                .value(0).toInt() >= 100000);

    // Started again on the same database, the demo seed leaves the accounts as they are.
    QVERIFY2(m_server.start({"--seed-demo"}), qPrintable(m_server.errorString()));
    // The token was issued before the restart, so its session must have been kept in the database
    // and the second seeding must not have replaced the account.
    QVERIFY(isTrue(call("listMyCourses", token.toStdString()), "success"));
}

void TstServerAccounts::sessionExpires()
{
    m_server.stop();
    // Started without the seed: the accounts are those already in the database. The lifetime is
    // given in seconds, as the wait below shows.
    QVERIFY2(m_server.start({"--session-ttl", "1"}), qPrintable(m_server.errorString()));
    const Json token = signIn("13800000001", "study2027", false).at("sessionToken");
    QVERIFY(isTrue(call("listMyCourses", token), "success"));
    // This start has no test actions to move the clock, so the case really waits, 100 ms longer
    // than the session lives.
    QTest::qWait(1100);
    QCOMPARE(textOf(call("resumeAppSession", token, {{"deviceId", testDevice}}), "code"),
             "SESSION_INVALID");
    QCOMPARE(textOf(call("listClassLearningStats", token), "code"), "SESSION_INVALID");
}

void TstServerAccounts::rejectsBadSessionTtl_data()
{
    QTest::addColumn<QString>("ttl");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    // A number followed by a unit is refused as a whole instead of being read as 7.
    QTest::newRow("not a number") << "7d";
}

void TstServerAccounts::rejectsBadSessionTtl()
{
    QFETCH(QString, ttl);
    // A server of its own, since m_server may still be running from the slot before.
    ServerProcess server;
    QVERIFY(!server.start({"--session-ttl", ttl}));
}

QTEST_GUILESS_MAIN(TstServerAccounts)
#include "tst_server_accounts.moc"
