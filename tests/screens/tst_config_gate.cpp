/*
 * Tests the gate that asks the backend for the app configuration and decides whether the client
 * may be used. A test scripts the getAppConfig answer, awaits checkAppConfig() or calls retry(),
 * and then reads the gate's state and texts. The download tests go one step further, from a
 * blocked gate through the device host's openUrl to the clipboard and message bar used when the
 * link does not open.
 */
#include "screens/config_gate.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QtTest>

class ConfigGateTest : public QObject
{
    Q_OBJECT

private:
    // The gate is given the objects above it, so it is declared last: built after them and
    // destroyed before them.
    struct Fixture
    {
        FakeBackend backend;
        FakeDeviceHost host;
        DeviceChannel device{&host};
        FakeClipboard clipboard;
        MessageBar messages;
        ConfigGate gate{backend.client, device, clipboard, messages, "测试备案号"};
    };

private slots:
    void decidesFromConfig_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("updateRequired");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("link");

        const QString update = "请更新到最新版本";
        const QString maintenance = "服务维护中";
        const QString updateBody = "当前版本过旧，请下载安装最新版后继续使用。";
        const QString maintenanceBody = "我们正在维护，请稍后再试。";

        QTest::newRow("open") << R"({"success":true,"config":{"minVersion":"1.0.0"}})" << false << false
                              << "" << "" << "";
        // The running version is 1.1.15, and an equal minimum does not block; 1.1.16 in the next
        // row does.
        QTest::newRow("minimum equals current") << R"({"success":true,"config":{"minVersion":"1.1.15"}})"
                                                << false << false << "" << "" << "";
        QTest::newRow("minimum one step higher")
            << R"({"success":true,"config":{"minVersion":"1.1.16","downloadUrl":"https://d/x"}})" << true << true
            << update << updateBody << "https://d/x";
        QTest::newRow("maintenance")
            << R"({"success":true,"config":{"disabled":true}})" << true << false << maintenance << maintenanceBody << "";
        // Minimum 9 alone would demand an update, but `disabled` is decided first, so
        // updateRequired stays false. The link comes from the platform's entry in downloadUrls.
        QTest::newRow("maintenance wins over update, link kept")
            << R"({"success":true,"config":{"disabled":true,"minVersion":"9","downloadUrls":{"windows":"https://d/w"}}})"
            << true << false << maintenance << maintenanceBody << "https://d/w";
        QTest::newRow("notice replaces the body")
            << R"({"success":true,"config":{"disabled":true,"notice":"今晚 22:00 维护"}})" << true << false
            << maintenance << "今晚 22:00 维护" << "";
        QTest::newRow("disabled must be the boolean true")
            << R"({"success":true,"config":{"disabled":"true"}})" << false << false << "" << "" << "";
        QTest::newRow("minimum of non-integer parts never blocks")
            << R"({"success":true,"config":{"minVersion":"abc.def"}})" << false << false << "" << "" << "";
        // The config says disabled, yet it is not looked at because the answer failed: a network
        // error must not lock users out.
        QTest::newRow("failure answer leaves the client open")
            << R"({"success":false,"code":"NETWORK_TIMEOUT","config":{"disabled":true}})" << false << false << ""
            << "" << "";
        QTest::newRow("config not an object") << R"({"success":true,"config":"disabled"})" << false << false
                                              << "" << "" << "";
    }

    void decidesFromConfig()
    {
        QFETCH(QString, answer);
        QFETCH(bool, blocked);
        QFETCH(bool, updateRequired);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, link);

        Fixture f;
        f.backend.transport->answer("getAppConfig", Json::parse(answer.toStdString()));
        // The gate counts as checking from construction, before the first request has been made.
        QVERIFY(f.gate.checking());
        awaitTask(f.gate.checkAppConfig());

        QVERIFY(!f.gate.checking());
        QCOMPARE(f.gate.blocked(), blocked);
        // Texts of an open gate are not compared, so the empty columns in those rows state no
        // expectation.
        if (!blocked)
            return;
        QCOMPARE(f.gate.updateRequired(), updateRequired);
        QCOMPARE(f.gate.title(), title);
        QCOMPARE(f.gate.body(), body);
        QCOMPARE(f.gate.downloadLink(), link);
        // Joins the running version with the last text passed to the gate in Fixture.
        QCOMPARE(f.gate.footer(), QString("当前版本 1.1.15 · 测试备案号"));
    }

    void sendsThePlatformRequest()
    {
        Fixture f;
        // No answer is scripted because just the outgoing request matters here.
        awaitTask(f.gate.checkAppConfig());
        const Json sent = f.backend.transport->sentFor("getAppConfig").value(0);
        QCOMPARE(textOf(sent, "platform"), QString("windows"));
        // Compared as JSON, so the text "false" or the number 0 would fail.
        QCOMPARE(sent.at("forceSoftwareDecode"), Json(false));
    }

    void retryChecksAgain()
    {
        Fixture f;
        f.backend.transport->answer("getAppConfig", {{"success", true}, {"config", {{"disabled", true}}}});
        awaitTask(f.gate.checkAppConfig());
        QVERIFY(f.gate.blocked());

        f.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        // The delay keeps the second answer away long enough to observe the state in between:
        // retry() lifts the block at once, without waiting for the new decision.
        f.backend.transport->delay = std::chrono::milliseconds(5);
        f.gate.retry();
        QVERIFY(f.gate.checking());
        QVERIFY(!f.gate.blocked());
        QTRY_VERIFY(!f.gate.checking());
        QVERIFY(!f.gate.blocked());
        QCOMPARE(f.backend.transport->sentFor("getAppConfig").size(), 2);
    }

    void downloadButtonOpensOrCopies_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("not opened: copied") << false;
    }
    void downloadButtonOpensOrCopies()
    {
        QFETCH(bool, opens);
        Fixture f;
        f.backend.transport->answer(
            "getAppConfig",
            {{"success", true}, {"config", {{"minVersion", "2.0"}, {"downloadUrl", "https://d/setup.exe"}}}});
        awaitTask(f.gate.checkAppConfig());
        // The host's answer tells whether the link was opened; false leads to the copy branch
        // below.
        f.host.answer("openUrl", opens);

        f.gate.openDownload();
        // openDownload() returns nothing to await, so the call is polled for in the event loop.
        QTRY_COMPARE(f.host.callsOf("openUrl").size(), 1);
        QCOMPARE(f.host.callsOf("openUrl").first().arguments.value("url").toString(),
                 QString("https://d/setup.exe"));
        if (opens) {
            // That nothing happens cannot be polled for. The short wait gives a wrongly started
            // copy time to show up.
            QTest::qWait(10);
            QVERIFY(f.clipboard.text.isEmpty());
            QVERIFY(f.messages.text().isEmpty());
        } else {
            // The message is compared without polling, so it has to be set by the time the copied
            // text is seen.
            QTRY_COMPARE(f.clipboard.text, QString("https://d/setup.exe"));
            QCOMPARE(f.messages.text(), QString("已复制下载链接，请在浏览器打开"));
        }
    }
};

QTEST_GUILESS_MAIN(ConfigGateTest)
#include "tst_config_gate.moc"
