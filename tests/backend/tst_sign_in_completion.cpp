/*
 * Checks what is derived from a sign-in answer and what completing a sign-in changes. Role, masked
 * phone and display name are tested as table-driven functions of their input. The last test runs
 * completeSignIn twice on the same fake client and AccountSummary, first without callbacks and
 * then with them. It follows the answer into the session token, the account value, the catalogue
 * sink and the progress flush.
 */
#include "backend/account_summary.h"
#include "backend/mask_phone.h"
#include "backend/sign_in_completion.h"
#include "support/fake_transport.h"

#include <QtTest>


class SignInCompletionTest : public QObject
{
    Q_OBJECT

private slots:
    void normaliseRole_data()
    {
        QTest::addColumn<QByteArray>("value"); // JSON; empty = missing
        QTest::addColumn<PortalRole>("role");

        // The text is JSON, so a string value needs its own quotes inside the raw literal.
        const auto row = [](const char *name, const char *json, PortalRole role) {
            QTest::newRow(name) << QByteArray(json) << role;
        };
        row("super admin with a space", R"(" Super Admin ")", PortalRole::superAdmin);
        row("super-admin", R"("SUPER-ADMIN")", PortalRole::superAdmin);
        row("super_admin", R"("super_admin")", PortalRole::superAdmin);
        row("superadmin", R"("SuperAdmin")", PortalRole::superAdmin);
        // The raw literal leaves \t for the JSON parser to turn into a tab. The mixed run of
        // blanks and hyphen is accepted like a single separator.
        row("hyphen and blanks run", R"("super - \t admin")", PortalRole::superAdmin);
        row("root", R"("Root")", PortalRole::superAdmin);
        row("school owner", R"("School Owner")", PortalRole::schoolOwner);
        row("school-admin", R"("school-admin")", PortalRole::schoolOwner);
        row("schoolowner", R"("SCHOOLOWNER")", PortalRole::schoolOwner);
        row("teacher", R"("TEACHER")", PortalRole::schoolOwner);
        row("owner", R"("owner")", PortalRole::schoolOwner);
        // Plain "admin" gives no raised role, unlike "super admin" and "school-admin". Unknown,
        // empty and non-text values end at student too.
        row("admin", R"("admin")", PortalRole::student);
        row("student", R"("student")", PortalRole::student);
        row("empty", R"("")", PortalRole::student);
        row("null", "null", PortalRole::student);
        row("missing", "", PortalRole::student);
        row("number", "3", PortalRole::student);
    }
    void normaliseRole()
    {
        QFETCH(QByteArray, value);
        QFETCH(PortalRole, role);
        // The result of parseJson is dereferenced unchecked, so a row must hold valid JSON; the
        // empty "missing" row bypasses the parser.
        const Json json = value.isEmpty() ? Json() : *parseJson(value);
        // The leading :: is needed because inside the class the bare name means this test slot.
        QCOMPARE(::normaliseRole(json), role);
    }

    void roleText()
    {
        QCOMPARE(portalRoleText(PortalRole::student), QString("PortalRole.student"));
        QCOMPARE(portalRoleText(PortalRole::schoolOwner), QString("PortalRole.schoolOwner"));
        QCOMPARE(portalRoleText(PortalRole::superAdmin), QString("PortalRole.superAdmin"));
        // The order of the enumerators is part of the contract: a role compares greater than those
        // below it.
        QVERIFY(PortalRole::student < PortalRole::schoolOwner);
        QVERIFY(PortalRole::schoolOwner < PortalRole::superAdmin);
    }

    void maskPhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        // With at least 7 digits the first 3 and last 4 stay visible: 138, then ****, then 1234.
        QTest::newRow("11 digits") << "13800001234" << "138****1234";
        // Separators are dropped but the country prefix counts as digits: 8613800001234 gives 861
        // and 1234.
        QTest::newRow("country prefix and separators") << "+86 138-0000-1234" << "861****1234";
        QTest::newRow("exactly 7 digits") << "1234567" << "123****4567";
        QTest::newRow("empty") << "" << "未绑定";
        QTest::newRow("4 characters") << "ab12" << "ab12";
        // Three digits are too few for the phone rule, so the first two and last two characters of
        // the text remain. Texts of up to 4 characters, as in the row above, are shown whole.
        QTest::newRow("5 characters, few digits") << "ab123" << "ab****23";
        QTest::newRow("6 digits") << "123456" << "12****56";
    }
    void maskPhone()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(::maskPhone(text), masked);
    }

    void displayAndRoleFromTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<PortalRole>("role");

        QTest::newRow("name first") << QByteArray(R"({"user":{"name":" 王一 ","realName":"王","role":"owner"}})")
                                    << "王一" << PortalRole::schoolOwner;
        QTest::newRow("blank name, realName")
            << QByteArray(R"({"user":{"name":"  ","realName":"王二","displayName":"x"}})") << "王二"
            << PortalRole::student;
        QTest::newRow("null names fall through")
            << QByteArray(R"({"user":{"name":null,"realName":null,"displayName":"小王"}})") << "小王"
            << PortalRole::student;
        // Without a name, the label is the last digit of the phone, here 7, followed by 同学.
        QTest::newRow("phone only") << QByteArray(R"({"user":{"phone":"13800001237"}})") << "7同学"
                                    << PortalRole::student;
        QTest::newRow("user not an object, top-level role")
            << QByteArray(R"({"user":"x","role":"super admin"})") << "已绑定学员" << PortalRole::superAdmin;
        // An empty user object still counts as the user, so the top-level role is not consulted.
        // The row above differs because its user is not an object.
        QTest::newRow("user object ignores top-level role")
            << QByteArray(R"({"user":{},"role":"root"})") << "已绑定学员" << PortalRole::student;
    }
    void displayAndRoleFromTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, displayName);
        QFETCH(PortalRole, role);
        const Json json = *parseJson(answer);
        QCOMPARE(SignInCompletion::displayNameOf(json), displayName);
        QCOMPARE(SignInCompletion::roleOf(json), role);
    }

    void completeSignInSetsTheSessionAndHandsOver()
    {
        FakeBackend backend;
        AccountSummary account;
        // completeSignIn changes the client and the account in place; the test reads its results
        // from them.
        SignInCompletion completion(backend.client, account);
        // Without hand-over callbacks the session is still set up.
        const Json answer{{"success", true}, {"sessionToken", " tok \n"}, {"user", {{"role", "teacher"}}}};
        QCOMPARE(completion.completeSignIn("13800001234", "DV1", answer), PortalRole::schoolOwner);
        QCOMPARE(backend.client.sessionToken(), QString("tok"));

        QList<Json> handed;
        QStringList flushed;
        completion.setCatalogueSink([&](const Json &a) { handed.append(a); });
        completion.setForcedProgressFlush([&](const QString &phone) {
            // The session fields are set before the queue is asked to flush.
            QCOMPARE(backend.client.accountPhone(), phone);
            flushed.append(phone);
        });
        // This answer has no token and no role, so it also shows whether anything of the first
        // sign-in is left behind.
        const Json second{{"success", true}, {"user", {{"name", "李"}}}};
        completion.completeSignIn("13900001111", "DV2", second);
        // The sink receives the full answer. The first answer came before the sink was set and is
        // not replayed.
        QCOMPARE(handed, QList<Json>{second});
        QCOMPARE(flushed, QStringList{"13900001111"});
        QCOMPARE(backend.client.sessionToken(), QString()); // no token in the answer
        // The value holds the display name, the full phone, the masked phone and the device
        // identifier passed to completeSignIn.
        QCOMPARE(account.value(),
                 AccountSummary::Value({"李", "13900001111", "139****1111", "DV2"}));
    }
};

QTEST_GUILESS_MAIN(SignInCompletionTest)
#include "tst_sign_in_completion.moc"
