/*
 * Runs the whole window in a harness and checks what can cover or replace its normal screens: the
 * privacy shield, the security banner and the blocked screen, along with the theme that the
 * controls take on. The answer to getAppConfig decides between the sign-in gate and the blocked
 * screen, so each test scripts it before load(). Recording and screenshot events are fed straight
 * into guard.onSecurityRisk(). The banner's lifetime is measured on the harness clock, not in real
 * time.
 */
#include "ui/ui_harness.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

class GuardOverlayTest : public QObject
{
    Q_OBJECT

private slots:
    void shieldCoversDialogAndMessageBarAndSwallowsClicks()
    {
        UiHarness ui;
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        QVERIFY(ui.load());

        QString answer = "pending";
        QCoro::connect(ui.dialogs.ask({"提示", "正文", {"关闭", "好的"}, "好的"}), ui.window,
                       [&answer](const QString &chosen) { answer = chosen; });
        ui.messages.show("已复制下载链接");
        QQuickItem *button = nullptr;
        // The lookup is repeated inside the wait, because the dialog's button does not exist until
        // the popup has been built.
        QTRY_VERIFY((button = ui.find("dialogButton_好的")) && button->isVisible());
        QQuickItem *shield = ui.find("privacyShield");
        QVERIFY(shield);
        QVERIFY(!shield->isVisible());

        // The shield follows a pair of events: this one raises it, and it stays until the matching
        // stop event below.
        ui.guard.onSecurityRisk(QVariantMap{{"type", "screen_record"}});
        QTRY_VERIFY(shield->isVisible());
        QCOMPARE(shield->width(), qreal(ui.window->width()));
        QCOMPARE(shield->height(), qreal(ui.window->height()));
        ui.screenshot("shield-over-dialog");

        // Both clicks aim at controls underneath the shield, which has to take them instead.
        ui.click(button);
        ui.click(ui.find("messageBar"));
        // A swallowed click leaves nothing to wait for. The pause gives a click that did get
        // through time to change the answer, so that the next check would catch it.
        QTest::qWait(50);
        QCOMPARE(answer, QString("pending"));
        QVERIFY(ui.dialogs.isOpen());

        ui.guard.onSecurityRisk(QVariantMap{{"type", "screen_record_stopped"}});
        QTRY_VERIFY(!shield->isVisible());
        // The same button now answers, which shows that the dialog outlived the shield and that
        // nothing but the shield had stopped the clicks.
        ui.click(button);
        QTRY_COMPARE(answer, QString("好的"));
    }

    // The window is a plain Window (its first frame needs no Controls), so the controls
    // and popups take the app's colours and type face from the Controls configuration.
    void controlsWearTheAppTheme()
    {
        UiHarness ui;
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        QVERIFY(ui.load());
        QQmlComponent probe(&ui.engine);
        // The comparisons are made in QML, where the attached Material values and the Theme object
        // can be read. The component's address puts it in the same folder as Theme, so the name
        // resolves without an import.
        probe.setData("import QtQuick\n"
                      "import QtQuick.Controls\n"
                      "import QtQuick.Controls.Material\n"
                      "Popup {\n"
                      "  parent: Overlay.overlay\n"
                      "  Label { objectName: 'probe' }\n"
                      "  readonly property var themed: [\n"
                      "    Qt.colorEqual(Material.accent, Theme.gold),\n"
                      "    Qt.colorEqual(Material.primary, Theme.gold),\n"
                      "    Qt.colorEqual(Material.foreground, Theme.ink),\n"
                      "    Material.theme === Material.Light,\n"
                      "    contentItem.children[0].font.family === Theme.fontFamily]\n"
                      "}\n",
                      QUrl("qrc:/Veltrano/Ui/ThemeProbe.qml")); // beside Theme
        // A popup created from C++ belongs to no window by itself; the initial parent places it in
        // the loaded one, whose settings are under test.
        std::unique_ptr<QObject> popup(probe.createWithInitialProperties(
            {{"parent", QVariant::fromValue(ui.window->contentItem())}}));
        QVERIFY2(popup, qPrintable(probe.errorString()));
        // The order is accent, primary, foreground, light theme, font family, so the position of a
        // false value tells which setting is missing.
        QCOMPARE(popup->property("themed").toList(),
                 QVariantList({true, true, true, true, true}));
    }

    void bannerShowsAndClears()
    {
        UiHarness ui(300ms);
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        QVERIFY(ui.load());
        QQuickItem *banner = ui.find("securityBanner");
        QVERIFY(banner && !banner->isVisible());

        // The event is a bare string here and a map with a type entry in the shield test; the
        // guard takes both forms.
        ui.guard.onSecurityRisk(QVariant("screenshot"));
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(ui.find("bannerText")->property("text").toString(), QString("检测到截图，已记录安全提醒"));
        QVERIFY(banner->width() <= 420);
        ui.screenshot("security-banner");
        // The harness was built with 300 ms, so the banner must still be there after 299 and be
        // gone 1 ms later. The clock is advanced by hand, which makes the edge exact and needs no
        // waiting.
        ui.clock.runFor(299ms);
        QVERIFY(banner->isVisible());
        ui.clock.runFor(1ms);
        QVERIFY(!banner->isVisible());
    }

    void blockedScreenShowsTextsAndButtons()
    {
        UiHarness ui;
        // The running version is 1.1.15, as the footer shows, so a minimum of 9.0 blocks it.
        ui.backend.transport->answer(
            "getAppConfig",
            {{"success", true}, {"config", {{"minVersion", "9.0"}, {"downloadUrl", "https://download.example/setup.exe"}}}});
        QVERIFY(ui.load());
        QTRY_VERIFY(ui.find("blockedTitle"));
        QCOMPARE(ui.find("blockedTitle")->property("text").toString(), QString("请更新到最新版本"));
        QCOMPARE(ui.find("blockedBody")->property("text").toString(),
                 QString("当前版本过旧，请下载安装最新版后继续使用。"));
        QVERIFY(ui.find("downloadButton")->isVisible());
        QCOMPARE(ui.find("downloadLink")->property("text").toString(),
                 QString("https://download.example/setup.exe"));
        QCOMPARE(ui.find("blockedFooter")->property("text").toString(), QString("当前版本 1.1.15 · 测试备案号"));
        ui.screenshot("blocked-update");

        // Retry goes back to the progress indicator and then opens the gate.
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        // Without a delay the answer could arrive before the busy indicator had been seen.
        ui.backend.transport->delay = 50ms;
        ui.click(ui.find("retryButton"));
        QTRY_VERIFY(ui.find("busyIndicator") && ui.find("busyIndicator")->isVisible());
        QTRY_VERIFY(ui.find("signInForm"));
    }

    void maintenanceWithoutLinkHasNoDownload()
    {
        UiHarness ui;
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", {{"disabled", true}}}});
        QVERIFY(ui.load());
        QTRY_VERIFY(ui.find("blockedTitle"));
        QCOMPARE(ui.find("blockedTitle")->property("text").toString(), QString("服务维护中"));
        // The button exists on this screen too; with no downloadUrl in the config it is merely
        // hidden.
        QVERIFY(!ui.find("downloadButton")->isVisible());
        ui.screenshot("blocked-maintenance");
    }
};

QTEST_MAIN(GuardOverlayTest)
#include "tst_guard_overlay.moc"
