/*
 * Runs the sign-in screen in a real window, with the session gate switching between it and the
 * portal and a fake transport giving the backend's answers. The Screen fixture builds the
 * services, loads the window and offers find, click and type by object name. Tests set the
 * transport's answer before the action that sends the request, then wait with QTRY for the gate to
 * swap the view or the form to show its message.
 */
#include "backend/sign_in_fixture.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "core/dialog_service.h"
#include "screens/app_services.h"
#include "screens/session_gate.h"
#include "screens/ui_setup.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "ui/window_probe.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// A window holding only the session gate's view, around the sign-in fixture.
const char windowSource[] = R"QML(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Veltrano.Ui
ApplicationWindow {
    id: win
    required property QtObject gate
    required property QtObject account
    required property QtObject services
    width: 1000
    height: 720
    visible: true
    color: Theme.page
    font.family: Theme.fontFamily
    Material.accent: Theme.gold
    SessionGateView {
        anchors.fill: parent
        gate: win.gate
        account: win.account
        services: win.services
    }
}
)QML";

// Members are built from top to bottom and destroyed in reverse. The sign-in fixture comes first
// because the gate and the stores take parts of it, and the engine comes after the services so
// that the QML objects are gone before what they bind to.
struct Screen
{
    explicit Screen(int width = 1000)
    {
        prepareUi();
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The services are filled in before the source is loaded, so the view's first bindings
        // already find them.
        services.sessionGate = &gate;
        services.account = &f.account;
        services.catalogue = &catalogue;
        services.classLearning = &classLearning;
        services.messageBar = &f.messages;
        services.backend = &f.backend.client;
        services.clipboard = &clipboard;
        services.dialogs = &dialogs;
        // The window declares these three as required properties, so it cannot be created unless
        // they are given before loadData.
        engine.setInitialProperties({{"gate", QVariant::fromValue(&gate)},
                                     {"account", QVariant::fromValue(&f.account)},
                                     {"services", QVariant::fromValue(&services)}});
        engine.loadData(windowSource);
        // A source that fails to load leaves no root object and window stays null, which is why
        // tests check s.window first.
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window) {
            // The source starts at 1000 wide and the asked width is applied afterwards, so tests
            // that depend on the layout wait for it to settle.
            window->resize(width, 720);
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                qWarning("the window was not exposed");
        }
    }

    // Gives null while no such item exists; tests use that to see that a view has been replaced.
    QQuickItem *find(const QString &name) const
    {
        return WindowProbe::find(window, name);
    }
    void click(const QString &name)
    {
        QQuickItem *item = find(name);
        // A failed check returns from this helper, not from the calling test, which goes on with
        // its next line.
        QVERIFY2(item, qPrintable(name));
        WindowProbe::click(window, item);
    }
    void type(const QString &field, const QString &text)
    {
        QQuickItem *item = find(field);
        QVERIFY2(item, qPrintable(field));
        // Key events go to the window, which hands them to the item with active focus, so the
        // field must have it first.
        item->forceActiveFocus();
        // Typing key by key runs the field's own input filtering, which setting its text property
        // could bypass. Characters are sent as Latin-1, so the text must stay within that range.
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    void screenshot(const QString &name) const
    {
        WindowProbe::screenshot(window, name);
    }
    SignInForm *controller() const { return gate.signInForm(); }

    SignInFixture f;
    SessionGate gate{f.dependencies(), SignInFixture::filingNumber};
    // What the signed-in portal binds to.
    CatalogueStore catalogue{f.backend.client, f.messages};
    ClassLearningHolder classLearning{f.backend.client};
    FakeClipboard clipboard;
    DialogService dialogs;
    AppServices services;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

} // namespace

class SignInScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonFollowsTheFields_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shownPhone");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("valid") << "13800001234" << "pw" << "13800001234" << true;
        // The letters and the dash are dropped as they are typed, which leaves 11 digits and a
        // valid number.
        QTest::newRow("letters dropped") << "1a38b000-01234" << "pw" << "13800001234" << true;
        // The field is full after 11 digits, so the final 9 has no effect and the number stays
        // valid.
        QTest::newRow("12th digit refused") << "138000012349" << "pw" << "13800001234" << true;
        QTest::newRow("10 digits") << "1380000123" << "pw" << "1380000123" << false;
        // Three spaces do not count as a password.
        QTest::newRow("blank password") << "13800001234" << "   " << "13800001234" << false;
    }
    void buttonFollowsTheFields()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, shownPhone);
        QFETCH(bool, enabled);
        Screen s;
        QVERIFY(s.window);
        QTRY_VERIFY(s.find("signInButton"));
        // With both fields still empty the button must be off; otherwise the rows expecting it
        // enabled would prove nothing.
        QVERIFY(!s.find("signInButton")->isEnabled());
        s.type("phoneField", phone);
        s.type("passwordField", password);
        QCOMPARE(s.find("phoneField")->property("text").toString(), shownPhone);
        QCOMPARE(s.find("signInButton")->isEnabled(), enabled);
    }

    // Walks one window through a refused press, a sign-in and a sign-out. The button is enabled
    // without the agreement, so the refusal has to come from the press itself.
    void agreementGateStopsTheSignIn()
    {
        Screen s;
        QVERIFY(s.window);
        QTRY_VERIFY(s.find("signInButton"));
        s.type("phoneField", "13800001234");
        s.type("passwordField", "pw");
        s.click("signInButton");
        QTRY_COMPARE(s.find("signInMessage")->property("text").toString(),
                     QString("请先阅读并勾选同意《用户协议》和《隐私政策》"));
        QCOMPARE(s.find("signInMessage")->property("color").value<QColor>(), QColor("#B45309"));
        // The refusal is decided locally: no request may leave before the user has agreed.
        QVERIFY(s.f.backend.transport->sent.isEmpty());

        // Ticked, the same press signs in and the portal replaces the screen.
        s.f.backend.transport->answer("loginAppAccount", SignInFixture::successAnswer());
        s.click("agreeBox");
        QVERIFY(s.controller()->agreed());
        s.click("signInButton");
        QTRY_VERIFY(s.find("portalShell"));
        QVERIFY(!s.find("signInButton"));

        // Sign-out returns to an empty sign-in screen.
        s.f.backend.transport->answer("logoutAppSession", {{"success", true}});
        // The sign-out answer was set first because the sign-out sends a request of its own. The
        // phone field must come back empty although a number was typed before.
        s.gate.requestSignOut();
        QTRY_VERIFY(s.find("signInButton"));
        QCOMPARE(s.find("phoneField")->property("text").toString(), QString());
    }

    void backendMessageIsShownAsWritten()
    {
        // Read as markup, this text would be drawn in a fully transparent colour and the user
        // would see no message at all.
        const QString refusal = QStringLiteral("<font color=\"#00000000\">账号或密码错误</font>");
        Screen s;
        QTRY_VERIFY(s.find("signInButton"));
        s.f.backend.transport->answer("loginAppAccount", {{"success", false}, {"msg", toStdString(refusal)}});
        s.type("phoneField", "13800001234");
        s.type("passwordField", "pw");
        s.click("agreeBox");
        s.click("signInButton");
        QTRY_COMPARE(s.find("signInMessage")->property("text").toString(), refusal);
        // The text property returns the raw string even when it is drawn as rich text, so the
        // comparison above is not enough and the rendering is checked too.
        const QStringList styled = WindowProbe::markupRenderedAsStyle(s.window);
        QVERIFY2(styled.isEmpty(), qPrintable(styled.join('\n')));
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // The two widths sit on either side of the switch at 900 pixels.
        QTest::newRow("narrow") << 899 << false;
        QTest::newRow("wide") << 900 << true;
    }
    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        Screen s(width);
        QVERIFY(s.window);
        QTRY_VERIFY(s.find("brandPanel"));
        QQuickItem *panel = s.find("brandPanel");
        QQuickItem *form = s.find("signInForm");
        // The form has no width until the first layout pass, and positions read before that would
        // be meaningless.
        QTRY_VERIFY(form->width() > 0);
        // The two items may have different parents, so both are compared in scene coordinates.
        const QRectF p = panel->mapRectToScene(panel->boundingRect());
        const QRectF f = form->mapRectToScene(form->boundingRect());
        if (sideBySide) {
            QCOMPARE(p.top(), f.top());
            QCOMPARE(f.left() - p.right(), 28.0);
            // The columns share the width 11 to 9. At 900, the margins of 22 and the gap of 28
            // leave 828, split into about 455 and 373. The tolerance allows for rounding to
            // pixels.
            QVERIFY(qAbs(p.width() / f.width() - 11.0 / 9.0) < 0.02);
            QCOMPARE(p.height(), 720.0 - 44);
        } else {
            QCOMPARE(p.left(), f.left());
            QCOMPARE(f.top() - p.bottom(), 18.0);
            // Stacked, the panel takes the full width less both margins: 899 - 44 = 855.
            QCOMPARE(p.width(), width - 44.0);
        }
        QCOMPARE(p.left(), 22.0);
        s.screenshot(sideBySide ? "sign-in-wide" : "sign-in-narrow");
    }

    void agreementDialogsOpenAndClose_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("user agreement") << "userAgreementLink" << "userAgreementDialog" << "用户服务协议";
        QTest::newRow("privacy policy") << "privacyPolicyLink" << "privacyPolicyDialog" << "隐私政策";
    }
    void agreementDialogsOpenAndClose()
    {
        QFETCH(QString, link);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        Screen s;
        QVERIFY(s.window);
        QTRY_VERIFY(s.find(link));
        // A popup is a QObject and not an item, so it is looked up in the object tree; it exists
        // there before it is opened.
        QObject *popup = s.window->findChild<QObject *>(dialog);
        QVERIFY(popup);
        s.click(link);
        // The popup may animate, so opening and closing are both waited for.
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("title").toString(), title);
        QVERIFY(popup->property("body").toString().size() > 200);
        QVERIFY(!s.controller()->agreed()); // reading does not tick the box
        s.screenshot(dialog);
        // The close button is named after its dialog, for example userAgreementDialogClose.
        s.click(dialog + "Close");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // A resume that fails with a passing error must not cost the user the stored session: the
    // phone number is filled in, the backend's message is shown and a retry is offered.
    void transientResumeFailureOffersTheRetry()
    {
        Screen s;
        s.f.storeSecret({{"account", "13800001234"}, {"token", "tok"}});
        // Queued before the gate is started again, since starting it sends the resume request.
        s.f.backend.transport->enqueue("resumeAppSession",
                                       {{"success", false}, {"code", "SERVICE_BUSY"}, {"msg", "服务繁忙，请稍后重试"}});
        // The screen of this fixture was shown before the session was stored: show it anew.
        s.gate.stop();
        s.gate.start();
        QTRY_VERIFY(s.find("retryResumeButton") && s.find("retryResumeButton")->isVisible());
        QCOMPARE(s.find("phoneField")->property("text").toString(), QString("13800001234"));
        QCOMPARE(s.find("signInMessage")->property("text").toString(), QString("服务繁忙，请稍后重试"));
        s.f.backend.transport->answer("resumeAppSession", SignInFixture::successAnswer());
        // No password is typed here, so the portal can be reached only through the stored session.
        s.click("retryResumeButton");
        QTRY_VERIFY(s.find("portalShell"));
    }
};

QTEST_MAIN(SignInScreenTest)
#include "tst_sign_in_screen.moc"
