/*
 * Drives SessionGate through sign-in, expiry, sign-out and restart and checks what is left in the
 * client, the secure storage and the messages. SignInFixture holds the shared state, so a second
 * gate on the same fixture plays the part of a restarted app. Sessions begin through the form the
 * gate offers and end by requestSignOut(), signOut() or the client's sessionExpired signal. Work
 * that goes on after a call is awaited or polled with QTRY_VERIFY; fixed waits serve where nothing
 * should happen.
 */
#include "screens/session_gate.h"
#include "backend/sign_in_fixture.h"
#include "support/async_test.h"

#include <QSignalSpy>
#include <QtTest>

// The session gate over the real sign-in flows, a stateful secure storage and a scripted
// backend; the flush interval is shortened so the timer can be observed.
class SessionGateTest : public QObject
{
    Q_OBJECT

    struct Gate
    {
        // With an interval of 5 ms, a wait of 30 ms leaves room for several ticks, so one at the
        // wrong moment would show up.
        explicit Gate(SignInFixture &f)
            : gate(f.dependencies(), SignInFixture::filingNumber, std::chrono::milliseconds(5))
        {
        }
        SessionGate gate;
    };

    // Signs in through the shown sign-in screen's controller.
    static void signIn(SignInFixture &f, SessionGate &gate, const char *role = "student")
    {
        // The gate must be started and signed out, otherwise there is no form to fill, and the
        // answer is scripted before the form sends its request. A failed QVERIFY ends only this
        // helper; the calling test goes on with its next line.
        f.backend.transport->answer("loginAppAccount", SignInFixture::successAnswer(role));
        SignInForm *c = gate.signInForm();
        QVERIFY(c);
        c->setPhone("13800001234");
        c->setPassword("pw");
        c->setAgreed(true);
        awaitTask(c->signIn());
        QVERIFY(gate.signedIn());
    }

private slots:
    void signInShowsThePortalWithTheRole()
    {
        SignInFixture f;
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        QVERIFY(!gate.signInForm()); // nothing until the gate is shown
        gate.start();
        QVERIFY(gate.signInForm());
        QVERIFY(gate.autoResume());
        QSignalSpy changed(&gate, &SessionGate::stateChanged);
        signIn(f, gate, "school owner");
        QCOMPARE(changed.size(), 1); // signed in and role in one redraw
        QCOMPARE(gate.role(), PortalRole::schoolOwner);
        QTRY_VERIFY(!gate.signInForm());
    }

    // An expired session is closed without a logout request. The token leaves both client and
    // store, while the account stays in the store so that the next form can fill in the phone.
    void expiryWhileSignedInSignsOutKeepingThePhone()
    {
        SignInFixture f;
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        signIn(f, gate);
        QSignalSpy closing(&gate, &SessionGate::closePagesRequested);

        emit f.backend.client.sessionExpired();
        QTRY_VERIFY(!gate.signedIn());
        QVERIFY(!gate.signingOut());
        QVERIFY(!gate.autoResume());
        QCOMPARE(closing.size(), 1);
        QVERIFY(!f.backend.client.hasSession());
        QCOMPARE(f.storedJson(), Json({{"account", "13800001234"}}));
        QCOMPARE(f.backend.transport->sendCount("logoutAppSession"), 0);
        QCOMPARE(f.messages.text(), QString("登录已失效，请重新登录，学习记录会保留"));

        // The new sign-in screen shows the phone but does not resume.
        SignInForm *c = gate.signInForm();
        QVERIFY(c);
        awaitTask(c->resumeStoredSession(gate.autoResume()));
        QCOMPARE(c->phone(), QString("13800001234"));
        QCOMPARE(f.backend.transport->sendCount("resumeAppSession"), 0);
    }

    // An expiry counts only while signed in. Here a stored session still waits to be resumed, and
    // clearing it would force the user to enter the password again.
    void expiryWhileNotSignedInChangesNothing()
    {
        SignInFixture f;
        f.storeSecret({{"account", "13800001234"}, {"token", "tok"}});
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        QSignalSpy changed(&gate, &SessionGate::stateChanged);
        emit f.backend.client.sessionExpired();
        QTest::qWait(20);
        QVERIFY(changed.isEmpty());
        QVERIFY(gate.autoResume());
        QVERIFY(f.messages.text().isEmpty());
        QCOMPARE(f.storedJson(), Json({{"account", "13800001234"}, {"token", "tok"}}));
    }

    // Unlike an expiry, a sign-out by the user tells the backend and deletes the whole secret,
    // phone included. It leaves a marker file and shows no message.
    void userSignOutTellsTheBackendAndMarksTheStore()
    {
        SignInFixture f;
        f.backend.transport->answer("logoutAppSession", {{"success", true}});
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        signIn(f, gate);
        SignInForm *before = gate.signInForm();

        gate.requestSignOut();
        QTRY_VERIFY(!gate.signedIn());
        QCOMPARE(f.backend.transport->sendCount("logoutAppSession"), 1);
        // The request carries the token of the session being closed, so it has to be taken before
        // the client forgets it.
        QCOMPARE(textOf(f.backend.transport->sentFor("logoutAppSession")[0], "sessionToken"),
                 QString("tok-new"));
        QVERIFY(f.markerExists());
        QVERIFY(!f.host.secret);
        QVERIFY(f.messages.text().isEmpty());
        QVERIFY(gate.signInForm() && gate.signInForm() != before);

        // Even a stored session that appears again is not resumed in this process.
        f.storeSecret({{"account", "13800001234"}, {"token", "tok-again"}});
        // With the secret back and the marker gone, the store no longer stands in the way of a
        // resume; what holds it back is the gate's own autoResume state.
        QFile::remove(f.markerPath());
        gate.signInForm()->start();
        QTest::qWait(20);
        QCOMPARE(f.backend.transport->sendCount("resumeAppSession"), 0);

        // A restart (a new gate on the same store) resumes it again.
        f.backend.transport->answer("resumeAppSession", SignInFixture::successAnswer());
        SessionGate restarted(f.dependencies(), SignInFixture::filingNumber);
        restarted.start();
        restarted.signInForm()->start();
        QTRY_VERIFY(restarted.signedIn());
        QCOMPARE(f.backend.client.sessionToken(), QString("tok-again"));
    }

    // Marker and autoResume have different lifetimes. A remembered sign-in removes the marker at
    // once, but autoResume stays off until a new gate is made. The restarted gate then finds a
    // stored session and no marker, and resumes.
    void signingInAgainAfterASignOutResumesAfterTheNextRestart()
    {
        SignInFixture f;
        f.backend.transport->answer("logoutAppSession", {{"success", true}});
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        signIn(f, gate);
        awaitTask(gate.signOut());
        QVERIFY(f.markerExists());
        signIn(f, gate); // remember is on by default
        QVERIFY(!f.markerExists());
        QVERIFY(!gate.autoResume()); // still off in this process

        f.backend.transport->answer("resumeAppSession", SignInFixture::successAnswer());
        SessionGate restarted(f.dependencies(), SignInFixture::filingNumber);
        restarted.start();
        restarted.signInForm()->start();
        QTRY_VERIFY(restarted.signedIn());
    }

    void signOutThatCannotClearTheStoreSaysSo_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::newRow("user sign-out") << false;
        QTest::newRow("expired session") << true;
    }
    // Both rows expect the same text, so after an expiry the warning about the store takes the
    // place of the usual expiry message.
    void signOutThatCannotClearTheStoreSaysSo()
    {
        QFETCH(bool, expired);
        SignInFixture f;
        f.backend.transport->answer("logoutAppSession", {{"success", true}});
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        signIn(f, gate);
        f.host.dataPath.clear(); // no marker possible
        // Now neither the secret can be deleted nor the marker written, so nothing on disk records
        // the sign-out. The user must be signed out all the same, and told.
        f.host.deletable = false;
        awaitTask(gate.signOut(expired));
        QVERIFY(!gate.signedIn());
        QCOMPARE(f.messages.text(),
                 QString("本机登录存储清除失败，请勿在共享设备上保留登录；本次已退出"));
    }

    void secondSignOutIsRefusedWhileRunning()
    {
        SignInFixture f;
        f.backend.transport->answer("logoutAppSession", {{"success", true}});
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        gate.start();
        signIn(f, gate);
        // Holding the delete call stops the sign-out halfway, which gives the test a fixed moment
        // to try a second one.
        f.host.hold("deleteSecureSession");
        gate.requestSignOut();
        QVERIFY(gate.signingOut());
        QVERIFY(!gate.signInForm()); // the progress page, not the sign-in screen
        gate.requestSignOut();
        // An expiry during the sign-out is ignored as well: the single delete call and the empty
        // message text below show that no second run and no expiry notice followed.
        emit f.backend.client.sessionExpired();
        f.host.release("deleteSecureSession");
        QTRY_VERIFY(!gate.signingOut());
        QCOMPARE(f.host.callsOf("deleteSecureSession").size(), 1);
        QVERIFY(f.messages.text().isEmpty());
    }

    void flushTickOnlyWhileSignedIn()
    {
        SignInFixture f;
        f.backend.transport->answer("logoutAppSession", {{"success", true}});
        Gate g(f);
        QStringList flushed;
        g.gate.setPeriodicFlush([&](const QString &phone) { flushed.append(phone); });
        g.gate.start();
        QTest::qWait(30);
        QVERIFY(flushed.isEmpty());
        signIn(f, g.gate);
        // A second tick shows that the timer repeats instead of firing once.
        QTRY_VERIFY(flushed.size() >= 2);
        QVERIFY(flushed.count("13800001234") == flushed.size());
        awaitTask(g.gate.signOut());
        // Drops the ticks from before the sign-out, so whatever arrives in the next 30 ms must
        // have come after it.
        flushed.clear();
        QTest::qWait(30);
        QVERIFY(flushed.isEmpty());
        // A removed gate has no timer.
        signIn(f, g.gate);
        // The account is still signed in at this point, so it is stop() alone that ends the ticks.
        g.gate.stop();
        flushed.clear();
        QTest::qWait(30);
        QVERIFY(flushed.isEmpty());
    }

    void progressEventsOfTheAccountReachTheCatalogue_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("forwarded");
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<qlonglong>("positionMs");
        QTest::addColumn<bool>("completed");

        QTest::newRow("full event")
            << QByteArray(R"({"phone":"13800001234","courseId":"c1","lessonId":"l1","positionMs":61000,"durationMs":90000,"occurredAtMs":1700000000000,"completed":true})")
            << true << "c1" << qlonglong(61000) << true;
        // Fields of the wrong type are not converted: positionMs given as the text "5" becomes 0,
        // and completed given as the text "true" becomes false. A missing courseId becomes empty.
        // The event is still forwarded because its phone is the signed-in one.
        QTest::newRow("missing fields and text completed")
            << QByteArray(R"({"phone":"13800001234","positionMs":"5","completed":"true"})") << true << ""
            << qlonglong(0) << false;
        QTest::newRow("another phone") << QByteArray(R"({"phone":"13900000000","courseId":"c1"})") << false
                                       << "" << qlonglong(0) << false;
    }
    void progressEventsOfTheAccountReachTheCatalogue()
    {
        QFETCH(QByteArray, event);
        QFETCH(bool, forwarded);
        QFETCH(QString, courseId);
        QFETCH(qlonglong, positionMs);
        QFETCH(bool, completed);
        SignInFixture f;
        SessionGate gate(f.dependencies(), SignInFixture::filingNumber);
        QList<SessionGate::LocalProgress> applied;
        gate.setLocalProgressSink([&](const SessionGate::LocalProgress &p) { applied.append(p); });
        gate.start();
        gate.onProgressEvent(*parseJson(event)); // not signed in yet: ignored
        QVERIFY(applied.isEmpty());
        signIn(f, gate);
        gate.onProgressEvent(*parseJson(event));
        QCOMPARE(applied.size(), forwarded ? 1 : 0);
        if (forwarded) {
            QCOMPARE(applied[0].courseId, courseId);
            QCOMPARE(applied[0].positionMs, positionMs);
            QCOMPARE(applied[0].completed, completed);
        }
    }
};

QTEST_GUILESS_MAIN(SessionGateTest)
#include "tst_session_gate.moc"
