/*
 * Deletes a seeded account over HTTPS and checks what remains of it in the answers, the database
 * and the log. One server is started in initTestCase() and shared by the slots, which Qt Test runs
 * in the order of their declaration. The refusal rows sign in to the account and need it alive,
 * while deletionErasesTheAccount() removes it and stops the server, so that slot has to stay last.
 * signIn() and call() go through the server as a client would; peek() bypasses it and queries the
 * database.
 */
#include "support/server_process.h"

#include <QtTest>

// deleteMyAppAccount as the client meets it: refused without the right password or for
// another account, and once done the account is gone for sign-in and for every session,
// its personal rows are gone, and what the platform keeps stays without the person.
class TstServerAccountDeletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedDeletionKeepsTheAccount_data();
    void refusedDeletionKeepsTheAccount();
    void deletionErasesTheAccount();

private:
    Json signIn(const char *phone, const char *password);
    Json call(const char *action, const QString &token, Json data = Json::object());
    QStringList peek(const QString &sql, const QVariantList &values = {});

    static constexpr const char *phone = "13800000008";
    static constexpr const char *password = "farewell2027";
    // Every sign-in here uses this one device, because an account is bound to a device and a
    // different id would be refused.
    static constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
    // A sentence distinctive enough to be searched for in the stored bytes after the deletion.
    static constexpr const char *farewellPost = "这是一条注销前的讨论，注销后不应留下";
    ServerProcess m_server;
};

void TstServerAccountDeletion::initTestCase()
{
    // The seed supplies the accounts, the lesson and the class used below. If this check fails, Qt
    // Test runs none of the cases.
    QVERIFY2(m_server.start({"--seed-demo"}), qPrintable(m_server.errorString()));
}

Json TstServerAccountDeletion::signIn(const char *signInPhone, const char *signInPassword)
{
    // The answer is returned unchecked, so the same helper serves expected refusals as well as
    // successes.
    return m_server
        .post({{"action", "loginAppAccount"},
               {"phone", signInPhone},
               {"password", signInPassword},
               {"deviceId", testDevice},
               {"deviceName", "Veltrano Student App"},
               {"platform", "windows"},
               {"deferLearningStats", true}})
        .json;
}

Json TstServerAccountDeletion::call(const char *action, const QString &token, Json data)
{
    // data is a copy, so the caller's object stays as it was. The action and the token are written
    // last and would replace fields of the same name.
    data["action"] = action;
    data["sessionToken"] = toStdString(token);
    return m_server.post(data).json;
}

QStringList TstServerAccountDeletion::peek(const QString &sql, const QVariantList &values)
{
    // Used while the server is still running, so it sees the database as the last request left it.
    return m_server.database().columnOne(sql, values);
}

void TstServerAccountDeletion::refusedDeletionKeepsTheAccount_data()
{
    QTest::addColumn<QString>("requestPhone");
    QTest::addColumn<QString>("givenPassword");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<QString>("code");
    QTest::newRow("wrong password") << phone << "farewell2026" << true << "PASSWORD_INCORRECT";
    QTest::newRow("empty password") << phone << "" << true << "PASSWORD_INCORRECT";
    // The client trims; the server compares what arrives, as signing in does.
    QTest::newRow("password with a space") << phone << "farewell2027 " << true
                                           << "PASSWORD_INCORRECT";
    // The session and the password are right; only the phone belongs to another account, and that
    // is enough to refuse.
    QTest::newRow("another account's phone") << "13800000001" << password << true
                                             << "PHONE_MISMATCH";
    // Phone and password are both right, which shows that they do not stand in for a session.
    QTest::newRow("no session") << phone << password << false << "SESSION_REQUIRED";
}

void TstServerAccountDeletion::refusedDeletionKeepsTheAccount()
{
    QFETCH(QString, requestPhone);
    QFETCH(QString, givenPassword);
    QFETCH(bool, withSession);
    QFETCH(QString, code);
    const QString token = textOf(signIn(phone, password), "sessionToken");
    QVERIFY(!token.isEmpty());
    // The row without a session sends an empty token, although the session opened above exists.
    const Json answer = call("deleteMyAppAccount", withSession ? token : QString(),
                             {{"phone", toStdString(requestPhone)},
                              {"password", toStdString(givenPassword)}});
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    if (code == "PASSWORD_INCORRECT")
        QCOMPARE(textOf(answer, "msg"), QStringLiteral("密码不正确，账号未注销"));
    // A refusal must change nothing: the session used for the attempt still works, and the
    // password still signs in.
    QVERIFY(isTrue(call("listMyCourses", token), "success"));
    QVERIFY(isTrue(signIn(phone, password), "success"));
}

void TstServerAccountDeletion::deletionErasesTheAccount()
{
    // Two sessions, a play, a security report, interactions on a lesson and a place in
    // 27考研物理1班's ranking.
    const QString token = textOf(signIn(phone, password), "sessionToken");
    const QString otherToken = textOf(signIn(phone, password), "sessionToken");
    QVERIFY(isTrue(call("authPlayback", token, {{"lessonId", "C27-PHYS-L01"}}), "success"));
    // Sent within the session, so the stored row has a phone and a device that the deletion must
    // clear later.
    QVERIFY(isTrue(call("reportSecurityEvent", token, {{"type", "screenshot"}, {"deviceId", testDevice}}),
                   "success"));
    // What the student leaves on a lesson: every kind of interaction and a charged picture.
    const Json lesson = {{"phone", phone}, {"lessonId", "C27-PHYS-L01"}};
    // update() adds the phone and lesson id to each entry, so the list below names only what is
    // particular to an action.
    const auto onLesson = [&lesson](Json fields) {
        fields.update(lesson);
        return fields;
    };
    const std::pair<const char *, Json> leftOnLesson[] = {
        {"sendDanmaku", onLesson({{"positionMs", 1000}, {"content", "再见弹幕"}, {"mode", "scroll"}})},
        {"saveLessonDiscussion", onLesson({{"content", farewellPost}, {"type", "comment"}})},
        {"saveLessonNote", onLesson({{"positionMs", 2000}, {"content", "告别笔记"}})},
        {"captureLessonSnapshot", onLesson({{"positionMs", 3000}, {"title", "截图标记"}, {"note", ""}})},
        {"rateLesson", onLesson({{"score", 4}, {"feedback", ""}, {"tags", Json::array()}})},
        {"createLessonCapture", onLesson({{"positionMs", 4000}, {"captureRequestId", "local_1_1"},
                                          {"localCapture", true}})},
    };
    for (const auto &[action, fields] : leftOnLesson)
        QVERIFY2(isTrue(call(action, token, fields), "success"), action);
    const QString classmate = textOf(signIn("13800000003", "physics2027"), "sessionToken");
    // The class counts two members now and must count one after the deletion, seen by a classmate
    // whose own session is unaffected.
    QCOMPARE(call("listClassLearningStats", classmate).at("classLearning").at("totalMembers"), 2);
    // The id has to be read before the deletion: afterwards the phone no longer leads to the row,
    // while account_ref and id still do.
    const QVariant accountId = peek("SELECT id FROM accounts WHERE phone = ?", {phone}).value(0);
    QVERIFY(!accountId.toString().isEmpty());
    // The table name is put into the text with arg() because an SQL placeholder can stand only for
    // a value. The names passed in are literals of this function.
    const auto rowsOf = [&](const char *table) {
        return peek(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE account_ref = ?")
                        .arg(QLatin1String(table)),
                    {accountId})
            .value(0)
            .toInt();
    };
    const QStringList personalTables = {"sessions",       "account_devices",    "lesson_progress",
                                        "play_sessions",  "lesson_danmaku",     "lesson_discussions",
                                        "lesson_notes",   "lesson_snapshots",   "lesson_ratings",
                                        "captures"};
    // Each table must hold something beforehand, or the zero counts after the deletion would prove
    // nothing.
    for (const QString &table : personalTables)
        QVERIFY2(rowsOf(table.toLatin1().constData()) > 0, qPrintable(table));

    const Json answer = call("deleteMyAppAccount", token,
                             {{"phone", phone}, {"password", password}});
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());

    // Every session ends as a session ends; signing in reads like an unknown phone.
    for (const QString &ended : {token, otherToken})
        QCOMPARE(textOf(call("listMyCourses", ended), "code"), "SESSION_INVALID");
    QCOMPARE(textOf(call("resumeAppSession", token, {{"deviceId", testDevice}}), "code"),
             "SESSION_INVALID");
    // Both refusals are compared as full text, so no code, message or additional field may tell a
    // deleted account from a phone that never had one.
    QCOMPARE(signIn(phone, password).dump(), signIn("13811112222", password).dump());
    QCOMPARE(textOf(call("deleteMyAppAccount", token, {{"phone", phone}, {"password", password}}),
                    "code"),
             "SESSION_INVALID");

    // Personal rows and the ranking place are gone.
    for (const QString &table : personalTables)
        QVERIFY2(rowsOf(table.toLatin1().constData()) == 0, qPrintable(table));
    QCOMPARE(peek("SELECT COUNT(*) FROM accounts WHERE phone = ? OR name = ? OR display_name = ?"
                  " OR real_name = ?",
                  {phone, "郑书瑶", "郑书瑶", "郑书瑶"}),
             QStringList{"0"});
    // The accounts row itself remains, stripped of its contents, so it is looked up by id. The
    // expected "0:-" reads as hash and salt of length 0 and class_ref NULL; a NULL hash would make
    // the whole text NULL and fail the comparison.
    QCOMPARE(peek("SELECT (length(password_hash) + length(password_salt)) || ':' ||"
                  " COALESCE(CAST(class_ref AS TEXT), '-') FROM accounts WHERE id = ?",
                  {accountId}),
             QStringList{"0:-"});
    QCOMPARE(call("listClassLearningStats", classmate).at("classLearning").at("totalMembers"), 1);

    // Kept without the person: the entitlement history (without the course name given for
    // the student) and the security report (without phone and device).
    QCOMPARE(rowsOf("entitlements"), 1);
    QCOMPARE(peek("SELECT student_course_name FROM entitlements WHERE account_ref = ?", {accountId}),
             QStringList{""});
    // COALESCE is needed because joining text with NULL yields NULL. "-:screenshot:-" means that
    // phone and device are NULL while the type is kept, and the one-element list means that it is
    // the only report stored.
    QCOMPARE(peek("SELECT COALESCE(phone, '-') || ':' || type || ':' || COALESCE(device_id, '-')"
                  " FROM security_events"),
             QStringList{"-:screenshot:-"});

    // Nothing secret reached the log, nor lingers in the database file.
    m_server.stop();
    // A row that queries no longer find can leave its bytes in a database file, so the stored
    // content is searched here instead of the tables.
    const QByteArray stored = m_server.database().everythingStored();
    // An empty result would let the searches below pass without having looked at anything.
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(QByteArray(phone)));
    QVERIFY(!stored.contains(QStringLiteral("郑书瑶").toUtf8()));
    QVERIFY(!stored.contains(QString::fromUtf8(farewellPost).toUtf8()));
    const QString log = m_server.standardError();
    // Shows that the log was captured and covers the deletion, which gives the missing secrets
    // below their meaning.
    QVERIFY(log.contains("action=deleteMyAppAccount"));
    for (const QString &secret : {QString::fromLatin1(password), token, otherToken, classmate})
        QVERIFY(!log.contains(secret));
}

QTEST_GUILESS_MAIN(TstServerAccountDeletion)
#include "tst_server_account_deletion.moc"
