/*
 * Tests the check for a newer version from the config request to the dialog or message it ends in.
 * A test scripts the answer to getAppConfig, calls start() and waits in the real event loop for
 * the outcome. UpdateCheck reaches the server, the device, the clipboard, the message bar and the
 * dialogs through the objects of one Fixture, where the tests read the results.
 */
#include "screens/update_check.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QtTest>

class UpdateCheckTest : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        FakeBackend backend;
        FakeDeviceHost host;
        DeviceChannel device{&host};
        FakeClipboard clipboard;
        MessageBar messages;
        DialogService dialogs;
        // Declared last because it takes references to the members above: they are built before it
        // and destroyed after it.
        UpdateCheck check{backend.client, device, clipboard, messages, dialogs};
    };

private slots:
    void offersTheRightDialog_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("buttons");

        const QString newer = "当前版本 1.1.15，建议下载安装最新版后继续学习。";
        QTest::newRow("newer with link")
            << R"({"latestVersion":"1.2.0","downloadUrl":"https://d/x"})" << "发现新版本 1.2.0" << newer
            << QStringList{"关闭", "立即更新"};
        // The latest version equals the running one, but the minimum 1.1.20 is higher, so the
        // update is still announced. Without a link there is no button for it.
        QTest::newRow("required only, latest not newer")
            << R"({"latestVersion":"1.1.15","minVersion":"1.1.20"})" << "发现新版本 1.1.15" << newer
            << QStringList{"关闭"};
        // Here the link comes from the entry for windows in downloadUrls, not from downloadUrl.
        QTest::newRow("up to date with link")
            << R"({"latestVersion":"1.1.15","downloadUrls":{"windows":"https://d/w"}})" << "当前已是最新版本"
            << "当前版本 1.1.15，后台最新版本也是 1.1.15。" << QStringList{"关闭", "打开下载页"};
        // With an empty config the current version also stands in as the latest one.
        QTest::newRow("defaults") << R"({})" << "当前已是最新版本"
                                  << "当前版本 1.1.15，后台最新版本也是 1.1.15。" << QStringList{"关闭"};
    }
    void offersTheRightDialog()
    {
        QFETCH(QString, config);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QStringList, buttons);

        Fixture f;
        f.backend.transport->answer("getAppConfig",
                                    {{"success", true}, {"config", Json::parse(config.toStdString())}});
        f.check.start();
        // Checked before the event loop runs, so this message comes from start() itself and not
        // from the answer.
        QCOMPARE(f.messages.text(), QString("正在检查版本更新..."));
        QTRY_VERIFY(f.dialogs.isOpen());
        QCOMPARE(f.dialogs.title(), title);
        QCOMPARE(f.dialogs.body(), body);
        QCOMPARE(f.dialogs.buttons(), buttons);
        // Only the button that leads to the download is highlighted; a lone "关闭" is not.
        QCOMPARE(f.dialogs.primaryButton(), buttons.size() > 1 ? buttons.last() : QString());

        f.dialogs.choose("关闭");
        // Leaves time for a late openUrl call, which would otherwise go unnoticed.
        QTest::qWait(10);
        QVERIFY(f.host.callsOf("openUrl").isEmpty());
    }

    void updateButtonOpensOrCopies()
    {
        Fixture f;
        f.backend.transport->answer(
            "getAppConfig", {{"success", true}, {"config", {{"latestVersion", "2.0"}, {"downloadUrl", "https://d/x"}}}});
        // The browser can't be opened, which makes the button fall back to copying the link.
        f.host.fail("openUrl", DeviceError::Kind::PlatformFailure);
        f.check.start();
        QTRY_VERIFY(f.dialogs.isOpen());
        f.dialogs.choose("立即更新");
        QTRY_COMPARE(f.clipboard.text, QString("https://d/x"));
        QCOMPARE(f.messages.text(), QString("已复制下载链接，请在浏览器打开"));
        QVERIFY(!f.dialogs.isOpen());
    }

    void failureShowsMessage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("failure") << R"({"success":false,"code":"NETWORK_TIMEOUT"})";
        // The request succeeds here, but a config that is a list gets the same message as a failed
        // request.
        QTest::newRow("config not an object") << R"({"success":true,"config":[]})";
    }
    void failureShowsMessage()
    {
        QFETCH(QString, answer);
        Fixture f;
        f.backend.transport->answer("getAppConfig", Json::parse(answer.toStdString()));
        f.check.start();
        QTRY_COMPARE(f.messages.text(), QString("暂时无法获取版本信息，请稍后再试"));
        QVERIFY(!f.dialogs.isOpen());
    }

    void pageGoneDropsTheAnswer()
    {
        Fixture f;
        f.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        // The delay keeps the answer on its way until the object has been deleted.
        f.backend.transport->delay = std::chrono::milliseconds(5);
        auto *check = new UpdateCheck(f.backend.client, f.device, f.clipboard, f.messages, f.dialogs);
        check->start();
        delete check;
        // Waits until the answer has been given; checking earlier would prove nothing about what
        // it does to a deleted object.
        QTRY_COMPARE(f.backend.transport->answerCount("getAppConfig"), 1);
        QVERIFY(!f.dialogs.isOpen());
        QCOMPARE(f.messages.text(), QString("正在检查版本更新..."));
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "tst_update_check.moc"
