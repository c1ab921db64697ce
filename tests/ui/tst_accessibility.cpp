/*
 * Loads the real window over a scripted backend and walks the accessibility tree it exposes, with
 * the platform's accessibility switched on once for the whole run. Both tests gather the controls
 * whose name cannot be spoken and fail with that list as the message. The sign-in test also
 * follows one button from disabled to enabled and looks for the announcement of that change. For
 * this initTestCase has to come first: it installs the handler that fills the shared stateChanges
 * list, which the test empties just before the change it wants to see.
 */
#include "support/async_test.h"
#include "screens/portal_shell.h"
#include "ui/ui_harness.h"
#include "ui/window_probe.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
        return true;
    default:
        return false;
    }
}

// A name a screen reader can speak: an icon glyph (private use code points) is not one.
bool isSpeakable(const QString &name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) {
        return !c.isSpace() && (c.unicode() < 0xE000 || c.unicode() > 0xF8FF);
    });
}

// Every control shown in the window's accessibility tree whose name cannot be spoken, as
// "objectName (role)". The parts of a combo box are read as the combo box.
QStringList unnamedControls(QQuickWindow *window)
{
    QStringList unnamed;
    // A depth-first walk with a list used as a stack, so siblings come out last to first. Callers
    // test the result for emptiness and join it for the message, so the order carries no meaning.
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *node = pending.takeLast();
        // Leaving here also drops everything below the node, because children are pushed further
        // down: a hidden page is skipped whole. The null test has to stay first, as the root or a
        // child may have no interface.
        if (!node || node->state().invisible || node->role() == QAccessible::ComboBox)
            continue;
        if (isControl(node->role()) && !isSpeakable(node->text(QAccessible::Name)))
            unnamed.append(QStringLiteral("%1 (%2)").arg(node->object()->objectName()).arg(int(node->role())));
        for (int i = 0; i < node->childCount(); ++i)
            pending.append(node->child(i));
    }
    return unnamed;
}

QAccessibleInterface *accessibleOf(const QQuickItem *item)
{
    // The Qt call takes a non-const object, hence the cast. The interface belongs to Qt's
    // accessibility cache, so callers must not delete it.
    return QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item));
}

// The state changes assistive tools were told of, by object.
QList<std::pair<QObject *, QAccessible::State>> stateChanges;

void recordStateChange(QAccessibleEvent *event)
{
    // changedStates() marks the flags that flipped, not their new values: disabled set here means
    // the object became either disabled or enabled. The type test is what makes the cast valid.
    if (event->type() == QAccessible::StateChanged)
        stateChanges.append({event->object(), static_cast<QAccessibleStateChangeEvent *>(event)->changedStates()});
}

Json signInAnswer(const char *role)
{
    // Each list holds one entry, so that pages drawing these lists have entry controls whose names
    // can be checked.
    return {{"success", true},
            {"sessionToken", "tok-1"},
            {"user", {{"name", "李同学"}, {"phone", "13800001234"}, {"role", role}}},
            {"courses", Json::array({{{"id", "C1"}, {"title", "通信原理"}, {"lessons", Json::array({{{"id", "L1"}}})},
                                      {"materials", Json::array({{{"id", "M1"}, {"title", "讲义"}}})},
                                      {"serviceGroups", Json::array({{{"id", "G1"}, {"qqGroup", "5566"}}})}}})},
            {"liveSessions", Json::array({{{"id", "LIVE-1"}, {"className", "通信1班"}}})}};
}

} // namespace

// The accessibility tree as assistive tools read it: every control has a name they can
// speak, and a control that cannot be used says so and says when that changes.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As when a screen reader runs: the platform's accessibility is on, so Qt Quick
        // Controls fill in their roles and names and changes are announced.
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        QAccessible::installUpdateHandler(recordStateChange);
    }

    void signInControlsAreNamedAndReportTheirState()
    {
        UiHarness ui;
        // An empty config asks for no minimum version and no maintenance stop, so the window goes
        // on to the sign-in form.
        ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
        ui.host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00000000000000AA"));
        QVERIFY(ui.load());
        QTRY_VERIFY(ui.sessionGate.signInForm());
        // The form object and the QML field are waited for separately; a walk over a half-built
        // window could miss controls.
        QTRY_VERIFY(ui.find("passwordField"));
        const QStringList unnamed = unnamedControls(ui.window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        QAccessibleInterface *password = accessibleOf(ui.find("passwordField"));
        QCOMPARE(password->role(), QAccessible::EditableText);
        QCOMPARE(password->text(QAccessible::Name), QString("密码"));
        QVERIFY(password->state().passwordEdit);

        const QQuickItem *button = ui.find("signInButton");
        QAccessibleInterface *signIn = accessibleOf(button);
        QCOMPARE(signIn->role(), QAccessible::Button);
        QVERIFY(!button->isEnabled());
        QVERIFY(signIn->state().disabled);
        QVERIFY(!signIn->state().focusable);

        // Events from loading the window would otherwise satisfy the search below.
        stateChanges.clear();
        SignInForm *form = ui.sessionGate.signInForm();
        form->setPhone("13800001234");
        form->setPassword("pw");
        form->setAgreed(true);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(!signIn->state().disabled);
        // The button was disabled above and is enabled now, so a flipped disabled flag on it can
        // be the announcement of that change.
        const auto told = std::find_if(stateChanges.begin(), stateChanges.end(), [button](const auto &change) {
            return change.first == button && change.second.disabled;
        });
        QVERIFY(told != stateChanges.end());
    }

    void everyPortalControlIsNamed_data()
    {
        QTest::addColumn<QByteArray>("role");
        // Each row signs in afresh with one role, and the test reads the sections from the shell,
        // so a row covers whatever that role is offered.
        QTest::newRow("student") << QByteArray("student");
        QTest::newRow("school owner") << QByteArray("school_owner");
        QTest::newRow("super admin") << QByteArray("superAdmin");
    }
    void everyPortalControlIsNamed()
    {
        QFETCH(QByteArray, role);
        UiHarness ui;
        QVERIFY(ui.loadSignedIn(signInAnswer(role.constData())));
        auto *shell = ui.find("portalShell")->findChild<PortalShell *>();
        QVERIFY(shell);
        // The walk skips invisible nodes, so one pass would cover just the page on show. Each
        // section is opened through its own navigation entry, and the wait for selectedIndex keeps
        // the walk from reading the previous page.
        for (int i = 0; i < shell->sections()->count(); ++i) {
            QQuickItem *entry = WindowProbe::find(ui.window, "nav_" + shell->sections()->keyAt(i));
            QCOMPARE(accessibleOf(entry)->role(), QAccessible::PageTab);
            ui.click(entry);
            QTRY_COMPARE(shell->selectedIndex(), i);
            const QStringList unnamed = unnamedControls(ui.window);
            QVERIFY2(unnamed.isEmpty(), qPrintable(shell->sections()->keyAt(i) + ": " + unnamed.join(", ")));
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
