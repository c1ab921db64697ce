/*
 * Signs a user in against a scripted transport and checks the portal in a real window, by clicking
 * its navigation and reading items found by object name. The sign-in answer decides what is shown:
 * the role picks the sections, while courses, materials, groups and live sessions fill them.
 * Network behaviour is judged by how many requests of an action were sent, mostly as a difference
 * from a count taken just before the step under test. Two tests also use an account page without a
 * window, wired straight to the harness services. Each test creates its own harness, so no state
 * passes between them.
 */
#include "screens/account_page.h"
#include "screens/portal_shell.h"
#include "support/async_test.h"
#include "support/model_cell.h"
#include "ui/ui_harness.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Keeps the statically linked QML plugin in the test program, so that the window can find the
// module's types.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// Lesson ids are derived from the course id, so they stay distinct across courses: course C1 with
// 4 lessons gets C1-L1 to C1-L4, titled 第1讲 to 第4讲.
Json course(const QString &id, const char *title, int lessons)
{
    Json lessonList = Json::array();
    for (int i = 1; i <= lessons; ++i)
        lessonList.push_back({{"id", toStdString(QStringLiteral("%1-L%2").arg(id).arg(i))},
                              {"title", toStdString(QStringLiteral("第%1讲").arg(i))},
                              {"duration", "12:00"}});
    return {{"id", toStdString(id)}, {"title", title}, {"className", "27考研强化班"}, {"progress", 0.42},
            {"lessons", lessonList}};
}

// The groups differ only in id and number, G1 having 73620141 and G7 73620147, so a test can tell
// by the number which group a row shows.
Json groups(int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", toStdString(QStringLiteral("G%1").arg(i))}, {"schoolName", "江城理工大学"},
                        {"majorName", "信息与通信工程"}, {"qqGroup", std::to_string(73620140 + i)}});
    return list;
}

// A student with many courses (so the course list scrolls), materials and seven groups.
Json studentAnswer(const char *role = "student")
{
    // The owner roles get the same data, which leaves the role as the only cause of a difference
    // between the portals.
    Json courses = Json::array();
    for (int i = 1; i <= 12; ++i)
        courses.push_back(course(QStringLiteral("C%1").arg(i), "通信原理强化课", 4));
    courses[0]["serviceGroups"] = groups(7);
    courses[0]["materials"] = Json::array({{{"id", "M1"}, {"title", "考点讲义"}, {"type", "pdf"}}});
    // Two live sessions on purpose: the live section shows just the first, and the second has only
    // an id and a class name.
    return {{"success", true},
            {"sessionToken", "tok-1"},
            {"user", {{"name", "李同学"}, {"phone", "13800001234"}, {"role", role}}},
            {"courses", courses},
            {"liveSessions", Json::array({{{"id", "LIVE-1"}, {"courseId", "C1"}, {"className", "27考研通信1班"},
                                           {"startsAt", "12-20 19:30"}, {"reserved", 132}, {"handoutCount", 3}},
                                          {{"id", "LIVE-2"}, {"className", "27考研数学班"}}})}};
}

} // namespace

// The signed-in portal in the real window: sections by role, the refresh rules, the wide
// and narrow layouts, and the account page.
class PortalTest : public QObject
{
    Q_OBJECT

    struct Portal
    {
        explicit Portal(const char *role = "student") : Portal(studentAnswer(role)) {}
        // Takes a whole answer, for tests that change names or titles before signing in. The other
        // constructor builds the standard answer for a role and delegates here.
        explicit Portal(Json signInAnswer)
        {
            QVERIFY(ui.loadSignedIn(std::move(signInAnswer)));
        }

        // Skips hidden items of the same name. Sections stay in the window after another one is
        // selected, so a plain search could return one that the user does not see.
        QQuickItem *shown(const QString &name) const
        {
            for (QQuickItem *item : WindowProbe::findAll(ui.window, name)) {
                if (item->isVisible())
                    return item;
            }
            return nullptr;
        }
        void select(const char *key)
        {
            QQuickItem *entry = shown(QStringLiteral("nav_") + key);
            QVERIFY(entry);
            ui.click(entry);
        }
        // Counts from the creation of the harness, including what signing in sent. Tests that care
        // about one step subtract an earlier count.
        int sends(const char *action) const { return ui.backend.transport->sendCount(action); }

        UiHarness ui;
    };

private slots:
    void sectionsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("student") << "student" << QStringList{"学习", "课程", "直播", "资料", "我的"};
        QTest::newRow("school owner") << "school_owner" << QStringList{"总览", "学员", "课程", "直播", "安全"};
        QTest::newRow("super admin") << "superAdmin" << QStringList{"中枢", "院校", "课程", "订单", "安全"};
    }
    void sectionsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, labels);
        Portal p(role.toUtf8().constData());
        // The shell object is a child of the page's item; its section model gives the keys and
        // their order.
        PortalShell *shell = p.shown("portalShell")->findChild<PortalShell *>();
        QVERIFY(shell);
        QStringList railLabels;
        // Each entry is looked up by the model's key and its label read from the screen, so a
        // wrong order, a missing section or a label on the wrong key fails the comparison.
        for (int i = 0; i < shell->sections()->count(); ++i) {
            QQuickItem *entry = p.shown("nav_" + shell->sections()->keyAt(i));
            QVERIFY(entry);
            railLabels.append(entry->property("text").toString());
        }
        QCOMPARE(railLabels, labels);

        // Visiting every section: only a student's courses and materials refresh.
        const bool student = role == "student";
        // Taken before the visits, so requests made while signing in do not count.
        const int before = p.sends("listMyCourses");
        for (int i = 0; i < labels.size(); ++i) {
            const QString key = shell->sections()->keyAt(i);
            p.ui.click(p.shown("nav_" + key));
            QTRY_COMPARE(shell->selectedIndex(), i);
            p.ui.screenshot(QStringLiteral("portal-%1-%2").arg(role, key));
        }
        // A student's tour sends two requests, one on opening the courses and one on opening the
        // materials. An owner's tour sends none, although the course section exists for owners
        // too.
        QTRY_COMPARE(p.sends("listMyCourses") - before, student ? 2 : 0);
        if (student) { // only the first of two live sessions is shown
            QCOMPARE(WindowProbe::findAll(p.ui.window, "liveHeroTitle").size(), 1);
            QVERIFY(p.ui.find("liveHeroTitle")->property("text").toString().contains("通信1班"));
            QCOMPARE(p.ui.find("liveReservation")->property("text").toString(), QString("132 人预约 · 3 份讲义"));
        } else {
            // The loop leaves the last section open, which is the security section for both owner
            // roles.
            QCOMPARE(p.shown("consoleTitle")->property("text").toString(), QString("账号与安全"));
            QVERIFY(p.shown("ownerSignOutButton"));
        }
    }

    void markupFromOutsideIsShownAsWritten()
    {
        // Rendered as markup, these would hide themselves (a transparent font) or restyle.
        const std::string hidden = "<font color=\"#00000000\">隐</font>";
        Json answer = studentAnswer();
        answer["user"]["name"] = "<b>李</b>同学";
        answer["courses"][0]["className"] = hidden + "强化班";
        answer["courses"][0]["materials"][0]["title"] = hidden + "讲义";
        answer["liveSessions"][0]["className"] = hidden + "通信1班";
        answer["liveSessions"][0]["teacher"] = "<i>王</i>老师";
        Portal p(std::move(answer));
        // These two answers carry markup as well, one in the material's link and one in the
        // refusal of live playback, since server messages reach the screen too.
        p.ui.backend.transport->answer("authMaterial", {{"success", true}, {"source", {{"fileUrl", "https://x.test/<b>1</b>"}}}});
        p.ui.backend.transport->answer("authLivePlayback", {{"success", false}, {"msg", "<u>稍后</u>再试"}});
        // The joined list serves both as the condition and as the failure message, so a failure
        // says what was rendered as markup.
        auto styled = [&p] { return WindowProbe::markupRenderedAsStyle(p.ui.window).join("\n"); };

        for (const char *key : {"learn", "courses", "live", "materials", "account"}) {
            p.select(key);
            QTRY_VERIFY(p.shown(QStringLiteral("%1Section").arg(key)));
            QVERIFY2(styled().isEmpty(), qPrintable(styled()));
        }
        // Guards against the opposite mistake: the tags must stay in the text as written and not
        // be stripped. A prefix before the class name is allowed.
        QVERIFY(p.ui.find("courseCardTitle")->property("text").toString().endsWith(
            QString::fromStdString(hidden + "强化班")));

        p.ui.messages.show(QStringLiteral("<b>课程</b>已更新"));
        QVERIFY2(styled().isEmpty(), qPrintable(styled()));

        // The material dialog: its title and link come from outside.
        p.select("materials");
        QTRY_VERIFY(p.shown("rowAction"));
        p.ui.click(p.shown("rowAction"));
        QTRY_VERIFY(p.shown("dialogTitle"));
        QCOMPARE(p.shown("dialogTitle")->property("text").toString(), QString::fromStdString(hidden + "讲义"));
        QVERIFY2(styled().isEmpty(), qPrintable(styled()));
        // An empty choice dismisses the dialog. The wait that follows matters, because the
        // navigation entry clicked next lies beneath it.
        p.ui.dialogs.choose(QString());
        // The dialog host is looked up as a plain object, since shown() finds only visual items.
        QObject *dialog = p.ui.window->findChild<QObject *>("dialogHost");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The live room: the stage, the refusal and a student's own message.
        p.select("live");
        QTRY_VERIFY(p.shown("enterLiveButton"));
        p.ui.click(p.shown("enterLiveButton"));
        QTRY_VERIFY(p.shown("liveRoomPage"));
        auto *room = p.shown("liveRoomPage")->property("room").value<QObject *>();
        QVERIFY(room);
        // Sets the input and calls send() on the room object itself, so the check is on how the
        // message is displayed, not on typing.
        room->setProperty("inputText", "<i>老师</i>好");
        QMetaObject::invokeMethod(room, "send");
        QTRY_VERIFY(p.shown("liveMessageText"));
        QCOMPARE(p.shown("liveMessageText")->property("text").toString(), QString("<i>老师</i>好"));
        QTRY_VERIFY(p.ui.find("liveStatus")->property("text").toString().contains("稍后"));
        QVERIFY2(styled().isEmpty(), qPrintable(styled()));
        QTRY_COMPARE(p.shown("liveRoomPage")->x(), 0.0); // pushed in
        p.ui.screenshot("live-room-markup");
    }

    void refreshButtonsAreBusyOnceAndReport_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("courses updated") << "courses" << "refreshCoursesButton" << true << "课程已更新";
        QTest::newRow("courses failed") << "courses" << "refreshCoursesButton" << false
                                        << "课程刷新失败，请检查网络后重试";
        QTest::newRow("materials updated") << "materials" << "refreshMaterialsButton" << true << "资料已更新";
        QTest::newRow("materials failed") << "materials" << "refreshMaterialsButton" << false
                                          << "资料刷新失败，请检查网络后重试";
    }
    void refreshButtonsAreBusyOnceAndReport()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        QFETCH(bool, succeeds);
        QFETCH(QString, message);
        Portal p;
        // Set before the section is selected, because merely opening it refreshes as well.
        p.ui.backend.transport->answer("listMyCourses", succeeds ? studentAnswer() : Json{{"success", false}});
        p.select(key.toUtf8().constData());
        // Waits for that automatic refresh to end. Otherwise its request could fall into the count
        // below, or the button could still be busy when it is clicked.
        QTRY_COMPARE(p.ui.catalogue.coursesLoading() || p.ui.catalogue.materialsLoading(), false);
        const int before = p.sends("listMyCourses");

        // Holds the answer back long enough for the busy state to be seen and clicked on. It is
        // set only now, so the automatic refresh above is not slowed.
        p.ui.backend.transport->delay = std::chrono::milliseconds(300);
        QQuickItem *refresh = p.shown(button);
        QVERIFY(refresh);
        p.ui.click(refresh);
        QTRY_VERIFY(!refresh->isEnabled());
        QCOMPARE(refresh->property("text").toString(), QString("正在刷新"));
        p.ui.click(refresh); // disabled: nothing more is sent
        QTRY_VERIFY(refresh->isEnabled());
        // Two clicks, one request: the second one came while the button was disabled.
        QCOMPARE(p.sends("listMyCourses") - before, 1);
        QCOMPARE(p.ui.messages.text(), message);
    }

    void narrowWindowUsesTheBottomBarAndKeepsScrollPositions()
    {
        Portal p;
        QVERIFY(p.shown("sideRail"));
        QVERIFY(!p.shown("bottomBar"));
        p.ui.resize(820, 700);
        QTRY_VERIFY(p.shown("bottomBar"));
        QVERIFY(!p.shown("sideRail"));
        QCOMPARE(p.shown("bottomBar")->height(), 58.0);
        for (const char *key : {"learn", "live", "materials", "account"}) {
            p.select(key);
            p.ui.screenshot(QStringLiteral("portal-narrow-") + key);
        }

        p.select("courses");
        // The pointer is kept across the section changes below, so the later checks are on this
        // very item and not on a rebuilt one.
        QQuickItem *courses = p.shown("coursesSection");
        QVERIFY(courses);
        // The scroll view's content item is the Flickable, whose contentY is the scroll position.
        QObject *view = courses->property("contentItem").value<QObject *>();
        QVERIFY(view);
        // The content must exceed the view by more than 400, otherwise an offset of 400 would lie
        // past the end. The twelve courses of the answer provide that height.
        QTRY_VERIFY(view->property("contentHeight").toDouble() > courses->height() + 400);
        view->setProperty("contentY", 400);
        p.ui.screenshot("portal-narrow-courses");
        p.select("learn");
        QTRY_VERIFY(p.shown("learnSection"));
        QVERIFY(!courses->isVisible());
        p.select("courses");
        QTRY_VERIFY(courses->isVisible());
        // The section was hidden and not rebuilt, so its offset is unchanged after the visit
        // elsewhere.
        QCOMPARE(view->property("contentY").toDouble(), 400.0);
    }

    void deviceRowBeforeAndAfterSignIn()
    {
        // A harness that is never loaded stands for the signed-out state: the page reads its texts
        // from the services alone, with no window.
        UiHarness ui;
        AccountPage page;
        page.setServices(&ui.services);
        QCOMPARE(page.deviceText(), QString("未绑定手机号 · 当前设备 A7K3"));
        QCOMPARE(page.deviceBadge(), QString("待绑定"));

        Portal p;
        p.select("account");
        QTRY_VERIFY(p.shown("deviceRow"));
        // Signed in, the row shows the phone with its middle four digits masked, 13800001234 as
        // 138****1234, and the device id the host answered.
        QCOMPARE(p.shown("deviceRow")->property("text").toString(),
                 QString("138****1234 · 当前设备 DV00000000000000AA"));
        QCOMPARE(p.shown("deviceRow")->property("badge").toString(), QString("已绑定"));
        QCOMPARE(p.shown("versionRow")->property("text").toString(), QString("当前版本 1.1.15 · 测试备案号"));
        QVERIFY(!p.shown("rankingRow")); // not ranked yet
        p.ui.screenshot("portal-account");

        p.ui.click(p.shown("signOutButton"));
        QTRY_VERIFY(p.ui.sessionGate.signInForm());
        QCOMPARE(p.sends("logoutAppSession"), 1);
    }

    void serviceGroupsSummaryAndSheet()
    {
        UiHarness ui;
        AccountPage page;
        page.setServices(&ui.services);
        QVERIFY(!page.hasServiceGroups());
        // A group with nothing but an id and a number, to show the fallbacks: the title becomes
        // 院校服务组 and the summary is the number alone.
        Json onlyNumber = course("C1", "课程", 1);
        onlyNumber["serviceGroups"] = Json::array({{{"id", "G0"}, {"qqGroup", "5566"}}});
        Json many = course("C2", "课程", 1);
        many["serviceGroups"] = groups(7);
        // Fills the catalogue directly, without a request, and the page built earlier has to pick
        // it up.
        ui.catalogue.applyCatalogue({{"success", true}, {"courses", Json::array({onlyNumber, many})}});

        QVERIFY(page.hasServiceGroups());
        QCOMPARE(page.serviceGroupText(), QString("群 5566"));
        const ServiceGroupList &sheet = *page.serviceGroups();
        // The courses bring 1 + 7 = 8 groups, but the sheet stops at 6. They keep course order, so
        // row 0 is the group with only a number and row 1 is the first of the seven, 73620141.
        QCOMPARE(sheet.count(), 6);
        QCOMPARE(modelCell(sheet, 0, "title").toString(), QString("院校服务组"));
        QCOMPARE(modelCell(sheet, 1, "summary").toString(), QString("信息与通信工程 · 群 73620141"));

        page.copyGroupNumber("5566");
        QCOMPARE(ui.clipboard.text, QString("5566"));
        QCOMPARE(ui.messages.text(), QString("QQ群号已复制"));
    }

    void accountDeletion_data()
    {
        // The choice is the object name of the dialog button to click.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("answerText"); // "" when the dialog is cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("cancelled") << "deletionCancel" << QByteArray() << QString() << false;
        QTest::newRow("refused with message")
            << "deletionConfirm" << QByteArray(R"({"success": false, "msg": "密码不正确，账号未注销"})")
            << "密码不正确，账号未注销" << false;
        QTest::newRow("refused without message")
            << "deletionConfirm" << QByteArray(R"({"success": false})") << "注销失败" << false;
        QTest::newRow("accepted") << "deletionConfirm" << QByteArray(R"({"success": true})")
                                  << "账号已注销" << true;
    }
    void accountDeletion()
    {
        QFETCH(QString, choice);
        QFETCH(QByteArray, answerText);
        // No answer text gives a null Json, which marks the cancelled case in the rest of the
        // test.
        const Json answer = answerText.isEmpty() ? Json() : parseJson(answerText).value();
        QFETCH(QString, message);
        QFETCH(bool, signedOut);
        Portal p;
        p.ui.resize(1000, 1200); // the whole account page in view
        if (!answer.is_null())
            p.ui.backend.transport->answer("deleteMyAppAccount", answer);
        p.select("account");
        QTRY_VERIFY(p.shown("deleteAccountButton"));
        p.ui.click(p.shown("deleteAccountButton"));
        QTRY_VERIFY(p.shown("deletionPassword"));
        QQuickItem *password = p.shown("deletionPassword");
        QCOMPARE(password->property("passwordCharacter").toString(), QString("•"));
        // The spaces around the password are deliberate: the request must carry it trimmed, as
        // checked below.
        password->setProperty("text", "  secret1 ");
        // Climbs from the field to the outermost item below the overlay. That is the dialog's own
        // item, the one whose opacity is animated.
        QQuickItem *dialog = password;
        while (dialog->parentItem() && !dialog->parentItem()->inherits("QQuickOverlay"))
            dialog = dialog->parentItem();
        QTRY_COMPARE(dialog->opacity(), 1.0); // opened, not fading in
        p.ui.screenshot("portal-account-deletion");
        p.ui.click(p.shown(choice));
        QTRY_VERIFY(!p.shown("deletionPassword"));

        // Cancelling must send nothing and leave the user signed in, even though a password had
        // been entered.
        if (answer.is_null()) {
            QCOMPARE(p.sends("deleteMyAppAccount"), 0);
            QVERIFY(p.ui.sessionGate.signedIn());
            return;
        }
        QTRY_COMPARE(p.sends("deleteMyAppAccount"), 1);
        // The envelope carries the action, then the data keys, then the session fields.
        const Json sent = p.ui.backend.transport->sentFor("deleteMyAppAccount").first();
        const QStringList keys = keysOf(sent);
        // Takes the keys between the first one and sessionToken. With action, phone, password,
        // sessionToken the index is 3, so mid(1, 2) gives phone and password; an extra or
        // reordered data key would fail here.
        QCOMPARE(keys.mid(1, keys.indexOf("sessionToken") - 1), QStringList({"phone", "password"}));
        // The phone was not typed into the dialog; it comes from the signed-in account.
        QCOMPARE(textOf(sent, "phone"), QString("13800001234"));
        QCOMPARE(textOf(sent, "password"), QString("secret1"));
        QTRY_COMPARE(p.ui.sessionGate.signedIn(), !signedOut);
        QCOMPARE(p.ui.messages.text(), message);
        // An accepted deletion also ends the session with one logout request. A refusal keeps the
        // session and sends none.
        QCOMPARE(p.sends("logoutAppSession"), signedOut ? 1 : 0);
    }
};

// Provides main() and the application object; the generated code included below is needed because
// the test class is declared in this source file.
QTEST_MAIN(PortalTest)
#include "tst_portal.moc"
