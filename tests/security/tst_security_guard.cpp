/*
 * Tests how the guard reacts to risks announced by the native side. A risk goes in through
 * handleNativeCall or onSecurityRisk. Depending on its type the guard shows a notice, covers the
 * picture and calls its listeners, and it sends a report when a user is signed in. Cover, notice
 * and listener calls are checked right after the call, while reports go out later and are waited
 * for in the event loop. The notice runs out on a virtual clock.
 */
#include "backend/account_summary.h"
#include "security/security_guard.h"
#include "support/fake_transport.h"
#include "support/virtual_clock.h"

#include <QtTest>

using namespace std::chrono_literals;

class SecurityGuardTest : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // The guard takes references to the backend, the account and the clock, so these must stay
        // declared before it.
        explicit Fixture(bool signedIn = true, std::chrono::milliseconds noticeTime = 50ms)
            : guard(backend.client, account, clock, noticeTime)
        {
            backend.transport->answer("reportSecurityEvent", {{"success", true}});
            if (signedIn) {
                // The signed-in state is spread over the client's token and phone and the
                // published account, which holds the device id expected in the reports.
                backend.client.setSessionToken("token-1");
                backend.client.setAccountPhone("13800001234");
                account.publish({"王同学", "13800001234", "138****1234", "DV00112233AABBCCDD"});
            }
            // Stands in for the player: the count tells how often it would have been paused.
            guard.addRiskListener([this] { ++paused; });
        }
        FakeBackend backend;
        AccountSummary account;
        VirtualClock clock;
        SecurityGuard guard;
        int paused = 0;
    };

private slots:
    void handlesEachKind_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("reportedType");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<QString>("notice");

        const QString recording = "检测到录屏/投屏风险，已记录安全提醒";
        const QString other = "检测到播放安全风险，已记录提醒";
        auto object = [](const char *type) { return QVariant(QVariantMap{{"type", type}}); };
        // Cover and notice are decided separately. A screenshot is over once it is taken, so it
        // gives a notice but no cover.
        QTest::newRow("screenshot") << object("screenshot") << "screenshot" << false
                                    << "检测到截图，已记录安全提醒";
        QTest::newRow("screen_record") << object("screen_record") << "screen_record" << true << recording;
        QTest::newRow("capture proxy") << object("net_capture_proxy") << "net_capture_proxy" << true
                                       << other;
        // Unlike the row above, this type contains "record", which selects the recording notice.
        QTest::newRow("capture proxy that records")
            << object("capture_proxy_record") << "capture_proxy_record" << true << recording;
        // This row and the next one show the recording notice without covering, so the notice text
        // doesn't tell whether the picture is covered.
        QTest::newRow("mirroring") << object("airplay_mirror") << "airplay_mirror" << false << recording;
        QTest::newRow("other record key") << object("audio_record") << "audio_record" << false << recording;
        QTest::newRow("unknown") << object("debugger") << "debugger" << false << other;
        // A call without a usable type is taken for the recording case, which covers. A null type
        // in the next row is handled alike.
        QTest::newRow("object without type")
            << QVariant(QVariantMap{{"extra", 1}}) << "screen_record" << true << recording;
        QTest::newRow("null type") << QVariant(QVariantMap{{"type", QVariant()}}) << "screen_record"
                                   << true << recording;
        // The argument may also be the type itself, without a map around it.
        QTest::newRow("bare value") << QVariant("screenshot") << "screenshot" << false
                                    << "检测到截图，已记录安全提醒";
        // Capitals and the blank at the end are ignored when choosing the reaction, but the report
        // carries the type unchanged.
        QTest::newRow("capitals and blank, reported as received")
            << object("Screen_Record ") << "Screen_Record " << true << recording;
    }

    void handlesEachKind()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, reportedType);
        QFETCH(bool, covered);
        QFETCH(QString, notice);

        Fixture f;
        f.guard.handleNativeCall("onSecurityRisk", arguments);

        QCOMPARE(f.guard.riskActive(), covered);
        // Listeners are called only for risks that cover.
        QCOMPARE(f.paused, covered ? 1 : 0);
        QCOMPARE(f.guard.notice(), notice);
        QTRY_COMPARE(f.backend.transport->sentFor("reportSecurityEvent").size(), 1);
        const Json report = f.backend.transport->sentFor("reportSecurityEvent").first();
        QCOMPARE(textOf(report, "type"), reportedType);
        QCOMPARE(textOf(report, "phone"), QString("13800001234"));
        QCOMPARE(textOf(report, "deviceId"), QString("DV00112233AABBCCDD"));
        QCOMPARE(textOf(report, "platform"), QString("windows"));
    }

    void recordingTwicePausesOnceAndReportsBoth()
    {
        Fixture f;
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        // The cover is already up, so this call doesn't pause again, but it is still reported.
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QCOMPARE(f.paused, 1);
        QTRY_COMPARE(f.backend.transport->sentFor("reportSecurityEvent").size(), 2);
    }

    void stopRemovesCoverOnlyAfterRecording()
    {
        Fixture f;
        // A stop without a recording before it changes nothing and shows no notice, although its
        // type contains "record".
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record_stopped"}});
        QVERIFY(!f.guard.riskActive());
        QVERIFY(f.guard.notice().isEmpty());

        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QVERIFY(f.guard.riskActive());
        f.guard.onSecurityRisk(QVariantMap{{"type", "SCREEN_RECORD_STOPPED"}});
        QVERIFY(!f.guard.riskActive());
        QCOMPARE(f.paused, 1);
        // The stop is never reported.
        QTRY_COMPARE(f.backend.transport->sentFor("reportSecurityEvent").size(), 1);

        // A new recording covers and pauses again.
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QCOMPARE(f.paused, 2);
    }

    void notSignedInCoversWithoutReporting()
    {
        // Protection doesn't depend on the account: without one the cover and the notice still
        // come, and only the report is left out.
        Fixture f(false);
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QVERIFY(f.guard.riskActive());
        QVERIFY(!f.guard.notice().isEmpty());
        // Real time for a report to go out by mistake before the list of sent requests is checked.
        QTest::qWait(20);
        QVERIFY(f.backend.transport->sent.isEmpty());
    }

    void noticeClearsAndRestarts()
    {
        Fixture f(true, 1000ms);
        f.guard.onSecurityRisk(QVariant("screenshot"));
        f.clock.runFor(600ms);
        f.guard.onSecurityRisk(QVariant("screenshot")); // restarts the time to clearing
        // Now 1599 ms after the first screenshot but 999 ms after the second. The notice is still
        // there only because the second one restarted the 1000 ms; the next millisecond clears it.
        f.clock.runFor(999ms);
        QCOMPARE(f.guard.notice(), QString("检测到截图，已记录安全提醒"));
        f.clock.runFor(1ms);
        QVERIFY(f.guard.notice().isEmpty());
    }

    void failingListenerDoesNotStopOthers()
    {
        Fixture f;
        // Registered between the fixture's listener and the counting one, so the exception must be
        // caught for each listener for the last one to be reached.
        f.guard.addRiskListener([] { throw std::runtime_error("player gone"); });
        int later = 0;
        f.guard.addRiskListener([&later] { ++later; });
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QCOMPARE(f.paused, 1);
        QCOMPARE(later, 1);
    }

    void removedListenerIsNotCalled()
    {
        Fixture f;
        int calls = 0;
        // The handle returned on adding is what removes the listener again.
        const int handle = f.guard.addRiskListener([&calls] { ++calls; });
        f.guard.removeRiskListener(handle);
        f.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QCOMPARE(calls, 0);
    }

    void otherNativeMethodsAreIgnored()
    {
        Fixture f;
        // The arguments would cover if they came with onSecurityRisk, so the method name alone
        // makes the difference.
        f.guard.handleNativeCall("onSomethingElse", QVariantMap{{"type", "screen_record"}});
        QVERIFY(!f.guard.riskActive());
        QVERIFY(f.guard.notice().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SecurityGuardTest)
#include "tst_security_guard.moc"
