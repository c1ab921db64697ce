// The owner consoles in the real window: every section of both owner roles, the detail
// page, the live console, the course form, the watermark policy editor acting on an open
// watermark, and signing out from the security section.

#include "support/async_test.h"
#include "ui/ui_harness.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QtTest>

// A QML module linked in statically registers its types only if its plugin is referenced
// somewhere; without this line the linker could drop the plugin and the window would fail to
// resolve the module.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// Builds the sign-in answer for an owner account. Only the role differs between callers; the name,
// phone and policy are fixed because the tests compare against them, for instance 13900000001 in
// the watermark text and WM-OWNER-TEST as the policy id.
Json ownerAnswer(const char *role)
{
    // A bootstrap policy above the slider's range, with the phone shown.
    Json policy = {{"id", "WM-OWNER-TEST"}, {"opacity", 0.5}, {"density", "light"}};
    return {{"success", true},
            {"sessionToken", "tok-owner"},
            {"user", {{"name", "周负责人"}, {"phone", "13900000001"}, {"role", role}}},
            {"watermarkPolicy", policy}};
}

// Controls on the shown pages that a screen reader could not name.
QStringList unnamedControls(QQuickItem *item)
{
    // Walks the visual tree depth first and gathers class and object names for the failure
    // message. A hidden item ends the walk at once, since whatever lies below it is hidden too.
    QStringList unnamed;
    if (!item || !item->isVisible())
        return unnamed;
    // A drop-down's own text field is read as part of the drop-down.
    const bool partOfComboBox = item->parentItem() && item->parentItem()->inherits("QQuickComboBox");
    // inherits() matches by class name up the inheritance chain, so styled and customised controls
    // count as their base type. Switches, for example, are found as abstract buttons.
    for (const char *type : {"QQuickAbstractButton", "QQuickTextField", "QQuickComboBox", "QQuickSlider"}) {
        if (!item->inherits(type) || partOfComboBox)
            continue;
        // A control with no accessible interface at all counts as unnamed, and so does one whose
        // name is only white space.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(item->metaObject()->className()) + ' ' + item->objectName());
    }
    for (QQuickItem *child : item->childItems())
        unnamed += unnamedControls(child);
    return unnamed;
}

// Scrolls the page that holds the item so that the item is in view, as a user would.
void scrollIntoView(QQuickItem *item)
{
    // Looks for the nearest Flickable above the item. An item outside a Flickable is left where it
    // is.
    QQuickItem *flickable = item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return;
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    // Measured inside the content item, so the result does not depend on how far the page is
    // already scrolled.
    const double top = item->mapToItem(content, QPointF(0, 0)).y();
    // The largest valid scroll offset, or 0 when the content is shorter than the view. It is never
    // negative, which std::clamp needs below, as its lower bound must not exceed the upper one.
    const double maxY = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
    // Places the item a third of the way down the view, within the scroll range. With a view of
    // 900 and content of 2000 the limit is 1100: an item at 800 scrolls to 500, one at 100 to 0
    // and one at 1900 to 1100.
    flickable->setProperty("contentY", std::clamp(top - flickable->height() / 3, 0.0, maxY));
}

// A missing item reads as empty text, so a polling comparison can start before the item exists and
// go on until it appears.
QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Drives the owner sections with real clicks and reads results back through object names. Each
// test builds its own Owner, which signs in on construction, so policy edits, published courses
// and request counts never carry over from one test or data row to the next.
class OwnerConsolesUiTest : public QObject
{
    Q_OBJECT

    struct Owner
    {
        // Signs in through the form, as a user would. The answers and the device id are scripted
        // before load() and signIn(), so that requests made by these already find them. The logout
        // answer is for the test that signs out at its end.
        explicit Owner(const char *role = "school_owner")
        {
            ui.backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
            ui.backend.transport->answer("loginAppAccount", ownerAnswer(role));
            ui.backend.transport->answer("logoutAppSession", {{"success", true}});
            ui.host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00000000000000AB"));
            ui.load();
            QTRY_VERIFY(ui.sessionGate.signInForm());
            SignInForm *form = ui.sessionGate.signInForm();
            form->setPhone("13900000001");
            form->setPassword("owner2027");
            form->setAgreed(true);
            awaitTask(form->signIn());
            // The form's task can finish before the window has switched pages, so the portal is
            // waited for rather than checked once.
            QTRY_VERIFY(shown("portalShell"));
        }

        // Returns the first visible item of that name, or null. An object name may occur several
        // times, on repeated rows or on pages that exist but are hidden, and isVisible() is also
        // false when an ancestor is hidden.
        QQuickItem *shown(const QString &name) const
        {
            for (QQuickItem *item : WindowProbe::findAll(ui.window, name)) {
                if (item->isVisible())
                    return item;
            }
            return nullptr;
        }
        QList<QQuickItem *> allShown(const QString &name) const
        {
            QList<QQuickItem *> items;
            for (QQuickItem *item : WindowProbe::findAll(ui.window, name)) {
                if (item->isVisible())
                    items.append(item);
            }
            return items;
        }
        void select(const QString &key)
        {
            // The navigation entry must itself be shown, so a page pushed over the portal has to
            // be closed before another section can be selected.
            QQuickItem *entry = shown("nav_" + key);
            QVERIFY(entry);
            ui.click(entry);
        }
        // Clicks a control the way its handler sees it, also while a page covers it.
        static void press(QQuickItem *control)
        {
            QVERIFY(control);
            // Emits the clicked signal directly, with no mouse event, so position and visibility
            // play no part. The control's own reaction to a mouse press, such as toggling, does
            // not happen either.
            QVERIFY(QMetaObject::invokeMethod(control, "clicked"));
        }
        // The page's item below the portal's section `key`.
        QQuickItem *inSection(const QString &key, const QString &name) const
        {
            // Visibility is not checked here, unlike in shown(): this reaches controls of a
            // section that is not selected or lies under another page.
            QQuickItem *page = WindowProbe::find(ui.window, "portalPage_" + key);
            QList<QQuickItem *> found;
            // A std::function rather than auto, because the lambda has to call itself by name.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == name)
                    found.append(item);
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            if (page)
                walk(page);
            // value(0) gives null for an empty list, which covers both a missing page and a
            // missing item. Otherwise it is the first match in depth-first order.
            return found.value(0);
        }

        UiHarness ui;
    };

private slots:
    void everySectionOfBothRoles_data()
    {
        // Keys and titles are paired by position, so both lists of a row must keep the same length
        // and order.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("school owner") << "school_owner"
                                      << QStringList{"overview", "students", "ownerCourses", "ownerLive", "ownerSecurity"}
                                      << QStringList{"院校负责人工作台", "学员监控", "课程工作台", "直播交付", "账号与安全"};
        QTest::newRow("super admin") << "superAdmin"
                                     << QStringList{"hub", "schools", "adminCourses", "orders", "adminSecurity"}
                                     << QStringList{"总负责人中枢", "院校与团队", "课程工作台", "商城与课程", "账号与安全"};
    }
    void everySectionOfBothRoles()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, titles);
        Owner o(role.toUtf8().constData());
        // The narrow pass runs in the same window after the wide one, so it also checks that an
        // already open portal changes its layout and still navigates.
        for (const QString &width : {QStringLiteral("wide"), QStringLiteral("narrow")}) {
            o.ui.resize(width == "wide" ? 1280 : 400, 860);
            for (qsizetype i = 0; i < keys.size(); ++i) {
                o.select(keys[i]);
                // Neighbouring titles in the lists differ, also from the last one back to the
                // first, so a matching title shows that the section really changed.
                QTRY_COMPARE(textOf(o.shown("consoleTitle")), titles[i]);
                o.ui.screenshot(QStringLiteral("owner-%1-%2-%3").arg(role, keys[i], width));
                const QStringList unnamed = unnamedControls(o.ui.window->contentItem());
                QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
            }
        }
    }

    void aRowWithoutItsOwnActionOpensTheDetailPage_data()
    {
        QTest::addColumn<QString>("closeButton");
        QTest::newRow("返回") << "detailReturnButton";
        QTest::newRow("已了解") << "detailAcknowledgeButton";
        QTest::newRow("back arrow") << "detailBackButton";
    }
    void aRowWithoutItsOwnActionOpensTheDetailPage()
    {
        QFETCH(QString, closeButton);
        Owner o;
        // No section is selected first: the overview is where a school owner starts.
        QTRY_VERIFY(o.shown("consoleRow"));
        QCOMPARE(textOf(o.shown("actionRowTitle")), QString("深圳通信电子班"));
        o.ui.click(o.shown("consoleRow"));
        QTRY_VERIFY(o.shown("consoleDetailPage"));
        // Waits for the slide-in to end, as a click aimed at a moving button could miss it.
        QTRY_COMPARE(o.shown("consoleDetailPage")->x(), 0.0); // pushed in
        QCOMPARE(textOf(o.shown("detailTitle")), QString("深圳通信电子班"));
        QCOMPARE(textOf(o.shown("detailChip")), QString("查看"));
        o.ui.screenshot("owner-detail-page");
        o.ui.click(o.shown(closeButton));
        QTRY_VERIFY(!o.shown("consoleDetailPage"));
        QVERIFY(o.shown("overviewConsole"));
    }

    void theLiveConsoleFollowsItsSwitchesAndForgetsThem()
    {
        Owner o;
        o.ui.resize(1000, 1000); // the switches below the stage in view
        o.select("ownerLive");
        QTRY_VERIFY(o.shown("enterLiveConsoleButton"));
        o.ui.click(o.shown("enterLiveConsoleButton"));
        QTRY_VERIFY(o.shown("liveConsolePage"));
        QTRY_COMPARE(o.shown("liveConsolePage")->x(), 0.0);
        // Reads the chips afresh on each call, so the same lambda serves before and after the
        // switches change.
        auto chips = [&o] {
            QStringList texts;
            for (QQuickItem *chip : o.allShown("stageChip"))
                texts.append(textOf(chip));
            return texts;
        };
        auto values = [&o] {
            QStringList texts;
            for (QQuickItem *value : o.allShown("statValue"))
                texts.append(textOf(value));
            return texts;
        };
        QCOMPARE(textOf(o.shown("stageState")), QString("待开播"));
        QCOMPARE(textOf(o.shown("recordBadge")), QString("云录制"));
        QCOMPARE(chips(), (QStringList{"低延迟", "连麦关闭", "回放生成"}));
        QCOMPARE(values(), (QStringList{"待机", "842", "ON", "2.1s"}));

        // Each click flips one switch from its starting state: live and co-host go on, recording
        // and low latency go off. The chips and figures below turn over accordingly, for example
        // ON to OFF and 2.1s to 4.8s, while 842 depends on none of them.
        for (const char *key : {"live", "recording", "coHost", "lowLatency"})
            o.ui.click(o.shown(QStringLiteral("liveToggle_") + key));
        QTRY_COMPARE(textOf(o.shown("stageState")), QString("直播中"));
        QCOMPARE(textOf(o.shown("recordBadge")), QString("未录制"));
        QCOMPARE(chips(), (QStringList{"标准延迟", "连麦中", "仅直播"}));
        QCOMPARE(values(), (QStringList{"正常", "842", "OFF", "4.8s"}));
        QCOMPARE(textOf(o.shown("liveToggle_live")), QString("结束直播"));
        QCOMPARE(textOf(o.shown("liveToggle_coHost")), QString("连麦中"));
        o.ui.screenshot("owner-live-console");

        // Its rows open the detail page above it.
        o.ui.click(o.shown("liveConsoleRow"));
        QTRY_VERIFY(o.shown("consoleDetailPage"));
        QCOMPARE(textOf(o.shown("detailTitle")), QString("云端录制"));
        QTRY_COMPARE(o.shown("consoleDetailPage")->x(), 0.0);
        o.ui.click(o.shown("detailAcknowledgeButton"));
        QTRY_VERIFY(!o.shown("consoleDetailPage"));
        // Closing the detail page slides the console back; its back button is clicked only once it
        // is at rest.
        QTRY_COMPARE(o.shown("liveConsolePage")->x(), 0.0);

        // Left and opened again from the row: the switches start over.
        o.ui.click(o.shown("liveConsoleBackButton"));
        QTRY_VERIFY(!o.shown("liveConsolePage"));
        QTRY_VERIFY(o.shown("consoleRow"));
        o.ui.click(o.shown("consoleRow")); // 今晚择校直播
        QTRY_VERIFY(o.shown("liveConsolePage"));
        QTRY_COMPARE(o.shown("liveConsolePage")->x(), 0.0);
        // The switches belong to the opened page, not to the account or the policy, so a new visit
        // shows the starting values.
        QCOMPARE(textOf(o.shown("stageState")), QString("待开播"));
        QCOMPARE(textOf(o.shown("recordBadge")), QString("云录制"));
    }

    void publishingACourseAddsItsRowOnly()
    {
        Owner o("superAdmin");
        o.select("adminCourses");
        QTRY_VERIFY(o.shown("coursesConsole"));
        QCOMPARE(textOf(o.shown("scopeText")), QString("深圳通信电子学院 · 27考研通信电子全程班"));

        QQuickItem *schools = o.shown("schoolChoiceBox");
        // Emits what the drop-down sends when a user picks the second school. The signal alone
        // does not change the selection, so the form's handler has to do the rest, including
        // moving the class to one of the new school.
        QVERIFY(QMetaObject::invokeMethod(schools, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(textOf(o.shown("scopeText")), QString("华东电网就业营 · 电网就业冲刺一班"));
        QCOMPARE(o.shown("classChoiceBox")->property("currentText").toString(), QString("电网就业冲刺一班"));
        o.ui.click(o.shown("kindChip_recording"));
        QTRY_VERIFY(o.shown("kindChip_recording")->property("selected").toBool());
        QVERIFY(!o.shown("kindChip_live")->property("selected").toBool());

        QQuickItem *teacher = o.shown("teacherFieldInput");
        o.ui.click(teacher);
        // Key events go to the item with active focus, so typing before the field has it would be
        // lost.
        QTRY_VERIFY(teacher->hasActiveFocus());
        QTest::keyClick(o.ui.window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(o.ui.window, Qt::Key_Backspace);
        QTRY_COMPARE(textOf(teacher), QString());
        o.ui.click(o.shown("publishCourseButton"));
        // The teacher was emptied, yet the new row names 远航哥: an empty teacher falls back to a
        // default. The untouched name and time come from the form's presets, and the new row is
        // the first one in the list.
        QTRY_COMPARE(o.allShown("courseOpsRow").size(), 4);
        QCOMPARE(textOf(o.shown("courseOpsTitle")), QString("信号与系统强化直播课"));
        QCOMPARE(textOf(o.shown("courseOpsLine")),
                 QString("华东电网就业营 · 电网就业冲刺一班 · 远航哥 · 2026-05-20 20:00"));
        o.ui.screenshot("owner-course-published");

        // A blank name adds nothing.
        QQuickItem *name = o.shown("courseNameFieldInput");
        o.ui.click(name);
        QTRY_VERIFY(name->hasActiveFocus());
        QTest::keyClick(o.ui.window, Qt::Key_A, Qt::ControlModifier);
        // The first space replaces the selected text, which leaves a name of three spaces. It must
        // count as blank although the string is not empty.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(o.ui.window, ' ');
        o.ui.click(o.shown("publishCourseButton"));
        QCOMPARE(o.allShown("courseOpsRow").size(), 4);
    }

    void policyEditsRedrawAnOpenWatermarkAndSignOutWorks()
    {
        Owner o;
        o.select("ownerSecurity");
        QTRY_VERIFY(o.shown("policyEditor"));
        // The bootstrap's 0.5 is above the slider's range: the label tells the truth.
        QCOMPARE(textOf(o.shown("opacityLabel")), QString("透明度 50%"));
        // The slider stops at its upper end of 0.35 and shows 35%, but the policy keeps 0.5.
        // Opening the editor must not write the clamped value back.
        QCOMPARE(o.shown("opacitySlider")->property("value").toDouble(), 0.35);
        QCOMPARE(textOf(o.shown("opacitySliderLabel")), QString("35%"));
        QCOMPARE(textOf(o.shown("colorText")), QString("#6F6F6F"));
        QCOMPARE(textOf(o.shown("scopeChip")), QString("班级策略"));
        scrollIntoView(o.shown("policyEditor"));
        o.ui.screenshot("owner-policy-editor");

        // The live console's stage shows the watermark; edits on the security page, under
        // it, redraw it at once.
        o.select("ownerLive");
        o.ui.click(o.shown("enterLiveConsoleButton"));
        QTRY_VERIFY(o.shown("liveConsolePage"));
        QTRY_COMPARE(o.shown("liveConsolePage")->x(), 0.0);
        QQuickItem *overlay = o.shown("liveConsoleWatermark");
        QVERIFY(overlay);
        // The number of tiles follows the density: 8 for the "light" of the sign-in answer, 18 for
        // level 3 chosen below.
        QCOMPARE(o.allShown("watermarkTile").size(), 8);
        QVERIFY(textOf(o.shown("watermarkTileText")).contains("13900000001"));
        // Looks the tile up on each call, because a density change alters the set of tiles and a
        // kept pointer could go stale. The opacity is carried by the text colour's alpha, and it
        // is rounded to whole percent since QColor stores alpha as an integer.
        const auto alphaOfText = [&o] {
            return o.shown("watermarkTileText")->property("color").value<QColor>().alphaF();
        };
        QCOMPARE(qRound(alphaOfText() * 100), 50);

        // The security section is covered by the live console here, so its controls are reached
        // through inSection() and press() instead of a click.
        Owner::press(o.inSection("ownerSecurity", "densityChoice_3"));
        QTRY_COMPARE(o.allShown("watermarkTile").size(), 18);
        Owner::press(o.inSection("ownerSecurity", "phoneFilter"));
        QTRY_VERIFY(!textOf(o.shown("watermarkTileText")).contains("13900000001"));
        QQuickItem *slider = o.inSection("ownerSecurity", "opacitySlider");
        slider->setProperty("value", 0.2);
        // A slider emits moved only for a user's drag, not when its value is set from code, so the
        // signal is sent by hand after the value. The switch below needs the same for toggled.
        QVERIFY(QMetaObject::invokeMethod(slider, "moved"));
        QTRY_COMPARE(qRound(alphaOfText() * 100), 20);
        QCOMPARE(textOf(o.inSection("ownerSecurity", "opacityLabel")), QString("透明度 20%"));
        QVERIFY(o.shown("watermarkBadge"));
        QQuickItem *badgeSwitch = o.inSection("ownerSecurity", "badgeSwitchControl");
        badgeSwitch->setProperty("checked", false);
        QVERIFY(QMetaObject::invokeMethod(badgeSwitch, "toggled"));
        QTRY_VERIFY(!o.shown("watermarkBadge"));
        o.ui.screenshot("owner-live-console-after-edit");
        // Edits change the shared policy in place: its id is still that of the sign-in answer
        // while the density is the new one.
        QCOMPARE(o.ui.policy.policy().id(), QString("WM-OWNER-TEST"));
        QCOMPARE(o.ui.policy.policy().density(), 3);

        // Back on the security page: the steppers and publishing.
        o.ui.click(o.shown("liveConsoleBackButton"));
        QTRY_VERIFY(!o.shown("liveConsolePage"));
        o.select("ownerSecurity");
        QTRY_VERIFY(o.shown("policyEditor"));
        QQuickItem *seek = o.shown("seekStepper");
        scrollIntoView(seek);
        for (int i = 0; i < 12; ++i)
            o.ui.click(seek->findChild<QQuickItem *>("stepUp"));
        QTRY_COMPARE(o.ui.policy.policy().seekStepSeconds(), 60);
        QCOMPARE(textOf(seek->findChild<QQuickItem *>("stepValue")), QString("60s"));
        QCOMPARE(textOf(o.shown("publishedTile")->findChild<QQuickItem *>("infoValue")), QString("待发布"));
        scrollIntoView(o.shown("publishPolicyButton"));
        o.ui.screenshot("owner-policy-editor-steppers");
        o.ui.click(o.shown("publishPolicyButton"));
        QTRY_COMPARE(o.ui.messages.text(), QString("水印策略已发布到播放端"));
        // Also guards the comparison below, which dereferences the publishing time.
        QVERIFY(o.ui.policy.policy().publishedAt().has_value());
        QCOMPARE(textOf(o.shown("publishedTile")->findChild<QQuickItem *>("infoValue")),
                 o.ui.policy.policy().publishedAt()->toString("MM-dd HH:mm"));

        // Counted before the click, so the check is on the one request that signing out adds.
        const int logouts = o.ui.backend.transport->sendCount("logoutAppSession");
        scrollIntoView(o.shown("ownerSignOutButton"));
        o.ui.click(o.shown("ownerSignOutButton"));
        QTRY_VERIFY(o.shown("signInScroller"));
        QCOMPARE(o.ui.backend.transport->sendCount("logoutAppSession"), logouts + 1);
    }
};

// Supplies main() with the application object. The include after it brings in the generated
// meta-object code, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_MAIN(OwnerConsolesUiTest)
#include "tst_owner_consoles.moc"
