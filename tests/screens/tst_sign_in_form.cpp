/*
 * Runs the sign-in form against a scripted transport and a secure store held by the fixture, and
 * checks what is sent, stored and shown. Each test builds its own SignInFixture, scripts answers
 * by operation name, and then makes a SignInForm over the fixture's flow. Answers and stored state
 * have to be in place before the call that uses them. Tasks are awaited with awaitTask, while
 * actions that return nothing to await are polled with the QTRY macros. Results are read from the
 * form, from the recorded envelopes, and from the fixture's secret, marker and legacy file.
 */
#include "backend/sign_in_fixture.h"
#include "screens/sign_in_form.h"
#include "support/async_test.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Has to equal the account that resumeOutcome puts in the store, because the form's phone and the
// client's account phone are both compared with it.
const QString stored13800001234 = QStringLiteral("13800001234");

// Turns a data row's answer into Json. Empty text gives a null Json, and any other text must be
// valid JSON because the parse result is dereferenced without a check.
Json parsed(const QByteArray &text)
{
    return text.isEmpty() ? Json() : *parseJson(text);
}

} // namespace

// The sign-in screen's form over the real flows, a secure storage that keeps what it is
// given and a scripted backend.
class SignInFormTest : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments as QVariant, so the role type is registered once, before
    // the first test spies on signedIn.
    void initTestCase() { qRegisterMetaType<PortalRole>(); }

    // The phone field keeps digits only and stops at 11, so "tel:138-0000 1234" ends as 11 digits
    // and a 12th digit is dropped. Submitting needs all 11 digits, a leading 1 and a password that
    // is not blank. The "starts with 2" row has the right length and still fails.
    void phoneAndPasswordFields_data()
    {
        QTest::addColumn<QString>("phoneInput");
        QTest::addColumn<QString>("passwordInput");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("canSubmit");

        QTest::newRow("valid") << "13800001234" << "pw" << "13800001234" << true;
        QTest::newRow("pasted with letters") << "tel:138-0000 1234" << "pw" << "13800001234" << true;
        QTest::newRow("12th digit refused") << "138000012345" << "pw" << "13800001234" << true;
        QTest::newRow("10 digits") << "1380000123" << "pw" << "1380000123" << false;
        QTest::newRow("starts with 2") << "23800001234" << "pw" << "23800001234" << false;
        QTest::newRow("blank password") << "13800001234" << "   " << "13800001234" << false;
    }
    // Sets the fields without ever calling setAgreed, yet expects canSubmit to be true for valid
    // input. The agreement is checked when signing in, as signInRefusals shows, and not by
    // canSubmit.
    void phoneAndPasswordFields()
    {
        QFETCH(QString, phoneInput);
        QFETCH(QString, passwordInput);
        QFETCH(QString, phone);
        QFETCH(bool, canSubmit);
        SignInFixture f;
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        c.setPhone(phoneInput);
        c.setPassword(passwordInput);
        QCOMPARE(c.phone(), phone);
        QCOMPARE(c.canSubmit(), canSubmit);
        // The password is cut at 32 characters: 40 go in and 32 remain.
        c.setPassword(QString(40, QLatin1Char('x')));
        QCOMPARE(c.password().size(), 32);
    }

    // Both rows expect the same sign-in; they differ only in what is left in the store and in the
    // marker afterwards.
    void signInFollowsTheRememberOption_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remember on") << true;
        QTest::newRow("remember off") << false;
    }
    // Starts from the leftovers of earlier use, a sign-out marker and a legacy file for another
    // account, so the test also shows what a successful sign-in clears away.
    void signInFollowsTheRememberOption()
    {
        QFETCH(bool, remember);
        SignInFixture f;
        awaitTask(f.store.clearStoredSession()); // marker of an earlier sign-out
        f.writeLegacy("13900000000\nold");
        // The role arrives as text with capitals and a hyphen, and has to come out as
        // PortalRole::superAdmin in the signal.
        f.backend.transport->answer("loginAppAccount", SignInFixture::successAnswer("Super-Admin"));
        Json catalogue;
        QString flushed;
        // The two sinks copy what a completed sign-in hands on, so the checks below can tell that
        // both were called: one with the login answer, the other with the account's phone.
        f.completion.setCatalogueSink([&](const Json &answer) { catalogue = answer; });
        f.completion.setForcedProgressFlush([&](const QString &phone) { flushed = phone; });

        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        QSignalSpy signedIn(&c, &SignInForm::signedIn);
        c.setPhone("13800001234");
        // The spaces around the password must be gone from the envelope, which is expected to
        // carry "secret-pw".
        c.setPassword(" secret-pw ");
        c.setAgreed(true);
        c.setRemember(remember);
        awaitTask(c.signIn());

        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.at(0).at(0).value<PortalRole>(), PortalRole::superAdmin);
        QVERIFY(!c.busy());
        const Json envelope = f.backend.transport->sentFor("loginAppAccount").value(0);
        // Skips the envelope's first key and compares the next seven, order included. A field
        // added among them or moved fails here; keys after the seventh are not looked at.
        QCOMPARE(keysOf(envelope).mid(1, 7),
                 QStringList({"account", "phone", "password", "deviceId", "deviceName", "platform",
                              "deviceFingerprint"}));
        QCOMPARE(textOf(envelope, "password"), QString("secret-pw"));
        QCOMPARE(textOf(envelope, "deviceId"), QString("DV00000000000000AA"));
        QCOMPARE(textOf(envelope, "deviceName"), QString("Veltrano Student App"));
        QCOMPARE(textOf(envelope, "deviceFingerprint"), QString(""));

        QCOMPARE(f.backend.client.sessionToken(), QString("tok-new"));
        QCOMPARE(f.backend.client.accountPhone(), QString("13800001234"));
        // The third value is the masked phone, which keeps the first three and the last four
        // digits around four asterisks.
        QCOMPARE(f.account.value(),
                 AccountSummary::Value({"李同学", "13800001234", "138****1234", "DV00000000000000AA"}));
        QCOMPARE(textOf(catalogue, "sessionToken"), QString("tok-new"));
        QCOMPARE(flushed, QString("13800001234"));
        // The legacy file goes in both rows, even when the new sign-in is not to be remembered.
        QVERIFY(!QFile::exists(f.legacyPath()));

        // Remembering stores just the account and token, never the password, and removes the
        // marker. Without it no secret may exist and the marker has to stay, so the next start
        // finds nothing to resume.
        if (remember) {
            QCOMPARE(f.storedJson(), Json({{"account", "13800001234"}, {"token", "tok-new"}}));
            QVERIFY(!f.markerExists());
        } else {
            QVERIFY(!f.host.secret);
            QVERIFY(f.markerExists());
        }
        QCOMPARE(awaitTask(f.store.readStoredSession()).has_value(), remember);
        QVERIFY(f.messages.text().isEmpty());
    }

    // The first four rows are refused by the form's own checks and expect no request. The others
    // reach the backend: its msg is shown when there is one, and "登录失败" otherwise. An answer
    // counts as success only with a boolean true and a user, so the text "true" and a null user
    // both fail, even when a session token comes with it.
    void signInRefusals_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("answer"); // empty: nothing may be sent
        QTest::addColumn<QString>("message");

        const QString ok = "13800001234";
        QTest::newRow("agreement unticked") << false << ok << "pw" << QByteArray()
                                            << "请先阅读并勾选同意《用户协议》和《隐私政策》";
        QTest::newRow("phone starting with 2") << true << "23800001234" << "pw" << QByteArray()
                                               << "请输入下单手机号";
        QTest::newRow("10 digits") << true << "1380000123" << "pw" << QByteArray() << "请输入下单手机号";
        QTest::newRow("blank password") << true << ok << "   " << QByteArray()
                                        << "请输入密码（在小程序「我的」查看）";
        QTest::newRow("refused with msg")
            << true << ok << "pw"
            << QByteArray(R"({"success":false,"code":"BAD_PASSWORD","msg":"密码错误"})") << "密码错误";
        QTest::newRow("refused without msg") << true << ok << "pw" << QByteArray(R"({"success":false})")
                                             << "登录失败";
        QTest::newRow("success without user")
            << true << ok << "pw" << QByteArray(R"({"success":true,"sessionToken":"t","user":null})")
            << "登录失败";
        QTest::newRow("success as text") << true << ok << "pw"
                                         << QByteArray(R"({"success":"true","user":{}})") << "登录失败";
    }
    // Whatever the reason, a refusal must leave no session, no stored secret and no busy state, so
    // the form can be used again at once.
    void signInRefusals()
    {
        QFETCH(bool, agreed);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        SignInFixture f;
        if (!answer.isEmpty())
            f.backend.transport->answer("loginAppAccount", parsed(answer));
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        QSignalSpy signedIn(&c, &SignInForm::signedIn);
        c.setPhone(phone);
        c.setPassword(password);
        c.setAgreed(agreed);
        awaitTask(c.signIn());

        QCOMPARE(c.message(), message);
        QCOMPARE(c.messageKind(), SignInForm::MessageKind::Warning);
        // An empty answer column means nothing was scripted, so the expected count is 0; every
        // other row sends exactly once.
        QCOMPARE(f.backend.transport->sendCount("loginAppAccount"), answer.isEmpty() ? 0 : 1);
        QVERIFY(signedIn.isEmpty());
        QVERIFY(!c.busy());
        QVERIFY(!f.backend.client.hasSession());
        QVERIFY(!f.host.secret);
    }

    // A store that refuses writes does not fail the sign-in. The session holds for this run, the
    // user is told so, and the marker stays, so reading the store afterwards gives no session.
    void storageUnavailableKeepsThisRunOnly()
    {
        SignInFixture f;
        f.host.writable = false;
        f.backend.transport->answer("loginAppAccount", SignInFixture::successAnswer());
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        QSignalSpy signedIn(&c, &SignInForm::signedIn);
        c.setPhone("13800001234");
        c.setPassword("pw");
        c.setAgreed(true);
        awaitTask(c.signIn());
        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(f.messages.text(), QString("本机安全存储不可用，本次登录有效，下次需要重新登录"));
        QVERIFY(f.markerExists());
        QVERIFY(!awaitTask(f.store.readStoredSession()));
    }

    // Uses submit, which hands back no task, to look at the form while the request is still out.
    void busyBlocksASecondSignIn()
    {
        SignInFixture f;
        // The delay keeps the first request open long enough for the busy checks and the second
        // submit to happen before its answer.
        f.backend.transport->delay = std::chrono::milliseconds(20);
        f.backend.transport->answer("loginAppAccount", Json{{"success", false}, {"msg", "no"}});
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        c.setPhone("13800001234");
        c.setPassword("pw");
        c.setAgreed(true);
        c.submit();
        QVERIFY(c.busy());
        QCOMPARE(c.submitLabel(), QString("登录中"));
        QVERIFY(!c.canSubmit());
        // This submit has to be dropped, not queued: the count is still 1 once the form is idle
        // again.
        c.submit();
        QTRY_VERIFY(!c.busy());
        QCOMPARE(f.backend.transport->sendCount("loginAppAccount"), 1);
        QCOMPARE(c.submitLabel(), QString("登录"));
    }

    // Separates refusals that end the stored session from failures that may pass. The former drop
    // the token and offer no retry; the latter keep the token and offer one.
    void resumeOutcome_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<bool>("retryOffered");
        QTest::addColumn<QString>("message");

        // The answer carries a different token and a user without a name. The stored token must
        // stay in use, and the name shown is made from the phone, whose last digit is 4, giving
        // "4同学".
        QTest::newRow("success") << QByteArray(R"({"success":true,"sessionToken":"other","user":{"phone":"13800001234","role":"Teacher"}})")
                                 << true << true << false << "";
        // The three codes share one outcome, so each becomes a row named after its code.
        for (const char *code : {"SESSION_INVALID", "ACCOUNT_DISABLED", "DEVICE_BOUND_OTHER"}) {
            const Json refusal{{"success", false}, {"code", code}, {"msg", "账号已在其他设备登录"}};
            QTest::newRow(code) << dumpJson(refusal)
                                << false << false << false << "账号已在其他设备登录";
        }
        QTest::newRow("NETWORK_TIMEOUT")
            << QByteArray(R"({"success":false,"code":"NETWORK_TIMEOUT","msg":"连接超时，请检查网络后重试"})")
            << false << true << true << "连接超时，请检查网络后重试";
        // A code outside that list counts as passing, and without a msg the form supplies its own
        // text.
        QTest::newRow("server failure without msg")
            << QByteArray(R"({"success":false,"code":"SERVICE_UNAVAILABLE"})") << false << true << true
            << "暂时无法恢复登录，请重试";
    }
    // Resumes from a stored account and token, then compares the envelope, the form, the store and
    // the client with the row.
    void resumeOutcome()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, signedIn);
        QFETCH(bool, tokenKept);
        QFETCH(bool, retryOffered);
        QFETCH(QString, message);
        SignInFixture f;
        f.storeSecret({{"account", "13800001234"}, {"token", "tok-stored"}});
        f.backend.transport->answer("resumeAppSession", parsed(answer));
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        QSignalSpy signedInSpy(&c, &SignInForm::signedIn);
        awaitTask(c.resumeStoredSession(true));

        const Json envelope = f.backend.transport->sentFor("resumeAppSession").value(0);
        QCOMPARE(textOf(envelope, "sessionToken"), QString("tok-stored"));
        QCOMPARE(textOf(envelope, "deviceId"), QString("DV00000000000000AA"));
        // The phone is filled in from the store whatever the answer, so a failed resume leaves
        // only the password to type.
        QCOMPARE(c.phone(), stored13800001234);
        QCOMPARE(signedInSpy.size(), signedIn ? 1 : 0);
        QCOMPARE(c.retryOffered(), retryOffered);
        QVERIFY(!c.busy());
        // Dropping the token must not drop the account: {account, token} shrinks to {account}.
        const Json expectedStore = tokenKept ? Json{{"account", "13800001234"}, {"token", "tok-stored"}}
                                             : Json{{"account", "13800001234"}};
        QCOMPARE(f.storedJson(), expectedStore);
        if (signedIn) {
            QCOMPARE(signedInSpy.at(0).at(0).value<PortalRole>(), PortalRole::schoolOwner);
            QCOMPARE(f.backend.client.sessionToken(), QString("tok-stored"));
            QCOMPARE(f.backend.client.accountPhone(), stored13800001234);
            QCOMPARE(f.account.displayName(), QString("4同学"));
        } else {
            QCOMPARE(c.message(), message);
            // The client holds no token after any failure, even in the rows where the store keeps
            // it for a retry.
            QVERIFY(f.backend.client.sessionToken().isEmpty());
            QVERIFY(f.backend.client.accountPhone().isEmpty());
        }
    }

    void retryRepeatsTheResume()
    {
        SignInFixture f;
        f.storeSecret({{"account", "13800001234"}, {"token", "tok-stored"}});
        // The queued failure is used up by the first request, and the standing answer set next
        // serves the second. That makes the first resume fail and the retry succeed.
        f.backend.transport->enqueue("resumeAppSession",
                                     {{"success", false}, {"code", "NETWORK_UNAVAILABLE"}});
        f.backend.transport->answer("resumeAppSession", SignInFixture::successAnswer());
        // Replaces the client's sleep with a coroutine that returns at once, so a wait inside the
        // client costs no test time.
        f.backend.client.setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        QSignalSpy signedIn(&c, &SignInForm::signedIn);
        c.start();
        QTRY_VERIFY(c.retryOffered());
        c.start(); // once per screen
        QCOMPARE(f.backend.transport->sendCount("resumeAppSession"), 1);
        c.retryResume();
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(f.backend.transport->sendCount("resumeAppSession"), 2);
        QVERIFY(!c.retryOffered());
    }

    // Each row lacks something a resume needs: the token, the permission to resume, or any stored
    // entry. The phone is still filled in when an account is stored.
    void resumeNotPossible_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("autoResume");
        QTest::addColumn<QString>("phone");

        QTest::newRow("account only") << QByteArray(R"({"account":"13800001234"})") << true << "13800001234";
        QTest::newRow("auto-resume off") << QByteArray(R"({"account":"13800001234","token":"t"})") << false
                                         << "13800001234";
        QTest::newRow("nothing stored") << QByteArray() << true << "";
    }
    // Nothing may be sent and no message shown, since having nothing to resume is not a failure.
    void resumeNotPossible()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, autoResume);
        QFETCH(QString, phone);
        SignInFixture f;
        if (!stored.isEmpty())
            f.host.secret = QString::fromUtf8(stored);
        SignInForm c(f.flow, autoResume, SignInFixture::filingNumber);
        awaitTask(c.resumeStoredSession(autoResume));
        QCOMPARE(c.phone(), phone);
        QVERIFY(c.message().isEmpty());
        QVERIFY(f.backend.transport->sent.isEmpty());
    }

    // The rows decide which account wins when a legacy file is found.
    void legacyAccountIsCarriedOverOnce_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::newRow("store empty") << false;
        QTest::newRow("store holds a session") << true;
    }
    // A session entry already in the store beats the legacy account, which is carried over only
    // into an empty store. The file is removed either way, so the carry-over cannot happen twice.
    void legacyAccountIsCarriedOverOnce()
    {
        QFETCH(bool, storedBefore);
        SignInFixture f;
        f.writeLegacy("13900000000");
        const Json before{{"account", "13800001234"}};
        if (storedBefore)
            f.storeSecret(before);
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        // Turned off on purpose, so the check that remember is on afterwards proves the resume
        // switched it back.
        c.setRemember(false);
        awaitTask(c.resumeStoredSession(true));

        QVERIFY(c.remember());
        QVERIFY(!QFile::exists(f.legacyPath()));
        const Json carried{{"account", "13900000000"}};
        QCOMPARE(f.storedJson(), storedBefore ? before : carried);
        QCOMPARE(c.phone(), storedBefore ? QString("13800001234") : QString("13900000000"));
        QVERIFY(f.backend.transport->sent.isEmpty()); // the legacy token is never used
    }

    // While the store refuses writes, the legacy file is the only lasting copy of the account, so
    // it must not be deleted. The phone is still shown from it.
    void legacyFileStaysWhenItCannotBeStored()
    {
        SignInFixture f;
        f.writeLegacy("13900000000\ntoken");
        f.host.writable = false;
        SignInForm c(f.flow, true, SignInFixture::filingNumber);
        awaitTask(c.resumeStoredSession(true));
        QCOMPARE(c.phone(), QString("13900000000"));
        QVERIFY(QFile::exists(f.legacyPath()));
    }
};

// The tests need an event loop for QTRY and the coroutines but no window, so a core application is
// enough. The moc file comes after the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(SignInFormTest)
#include "tst_sign_in_form.moc"
