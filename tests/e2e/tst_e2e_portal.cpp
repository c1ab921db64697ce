/*
 * Runs the portal's real objects, and for two tests its QML pages, against one server process that
 * all the tests share. Client builds the object graph, scripts the native side and starts the
 * session gate; each test then signs in through the gate's form and works from the catalogue that
 * the sign-in delivered. Page tests find items by name, wait for a drawn frame and send real key
 * and mouse events, then read the result from the controller, the engine or the server. Since the
 * server keeps its data between tests, those that change an account's state use accounts of their
 * own.
 */
#include "app/application.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/material_access.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "interactions/danmaku_preference.h"
#include "media/mpv_engine_factory.h"
#include "media/video_engine.h"
#include "playback/subtitle_fetcher.h"
#include "progress/progress_queues.h"
#include "screens/account_page.h"
#include "screens/app_services.h"
#include "screens/live_rooms.h"
#include "screens/picture_network_factory.h"
#include "screens/portal_shell.h"
#include "screens/study_pages.h"
#include "screens/ui_setup.h"
#include "security/security_guard.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/server_process.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// The plugin is linked statically, and this macro pulls in its registration; without it the QML
// import of Veltrano.Ui could not be resolved. It has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

// The client's portal objects as the composition root wires them, around the HTTPS backend
// client of a veltrano-server and a scripted native side (the session is not remembered,
// so no secret store is needed).
struct Client
{
    // Members are built in the order they are declared, not in the order of this list. The objects
    // handed to gate, liveRooms and studyPages must therefore stay declared above them.
    explicit Client(const ServerProcess &server)
        : backend(clientTransportTo(server)),
          sessionStore(device, folders()),
          completion(backend, account),
          gate({backend, device, sessionStore, completion, messages, folders(), QStringLiteral("windows")},
               QStringLiteral("测试备案号")),
          liveRooms({backend, account, device, catalogue, Clock::system()}),
          studyPages({Clock::system(), backend, account, device, messages, clipboard, queues, catalogue,
                      classLearning, guard, policy, verifiedSubtitleLoader(server.caFile(), Clock::system()),
                      dialogs, danmakuPreference}),
          pictures(server.caFile())
    {
        // The scripted answers are set after all members are built but before gate.start(), so the
        // gate finds them from its first step on.
        host.answer(QStringLiteral("getApplicationDataPath"), dataDir.path());
        host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00C0FFEE00C0FFEE"));
        backend.setAppVersion(QStringLiteral("1.1.15"));
        // Connected before any sign-in, so that the data a completed sign-in brings reaches the
        // catalogue and the other holders. The tests read courses and live sessions straight after
        // signIn().
        Application::connectBootstrap(completion, catalogue, policy, classLearning);
        // The media comes from the same test server, so the engines need its CA file as well. Both
        // factories are set before a page can ask for an engine.
        liveRooms.setEngineFactory(mpvEngineFactory(server.caFile()));
        studyPages.setEngineFactory(mpvEngineFactory(server.caFile()));
        // These are plain pointers to this object's own members. Whatever receives services must
        // be destroyed before the Client, which is why the tests declare the Client first.
        services.studyPages = &studyPages;
        services.securityGuard = &guard;
        services.sessionGate = &gate;
        services.messageBar = &messages;
        services.dialogs = &dialogs;
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.liveRooms = &liveRooms;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
        services.sessionStore = &sessionStore;
        services.siteFilingNumber = QStringLiteral("测试备案号");
        gate.start();
    }

    // Points home and temp at the temporary directory, so no test touches the user's own folders.
    // It is already called while members are being built, which works because dataDir is the first
    // member.
    FolderEnvironment folders() const
    {
        FolderEnvironment environment;
        environment.home = dataDir.path();
        environment.tempFolder = dataDir.path();
        return environment;
    }

    // Signs in through the sign-in screen's controller; false when the portal did not open.
    bool signIn(const QString &phone, const QString &password)
    {
        // There is no form while the gate is in another state, for instance when somebody is
        // already signed in; that counts as a failed sign-in.
        SignInForm *screen = gate.signInForm();
        if (!screen)
            return false;
        screen->setPhone(phone);
        screen->setPassword(password);
        screen->setAgreed(true);
        screen->setRemember(false);
        awaitTask(screen->signIn());
        // The gate's state decides, not the end of the form's task, which also finishes when the
        // server refuses the password.
        return gate.signedIn();
    }

    // Declared first and so destroyed last: the directory is removed only after the objects that
    // may keep files in it are gone.
    QTemporaryDir dataDir;
    FakeDeviceHost host;
    DeviceChannel device{&host};
    BackendClient backend;
    AccountSummary account;
    MessageBar messages;
    DialogService dialogs;
    FakeClipboard clipboard;
    CatalogueStore catalogue{backend, messages};
    PolicyHolder policy;
    WatermarkTextSource watermarkText{account, Clock::system()};
    ClassLearningHolder classLearning{backend};
    SessionStore sessionStore;
    SignInCompletion completion;
    SessionGate gate;
    LiveRooms liveRooms;
    // The queues, the guard and the danmaku preference are built in place, and they stand above
    // studyPages because its constructor takes them.
    ProgressQueues queues{backend, device, Clock::system()};
    SecurityGuard guard{backend, account, Clock::system()};
    DanmakuPreference danmakuPreference{device};
    StudyPages studyPages;
    // The QML engine's picture loads (lesson covers), trusting the server's CA.
    PictureNetworkFactory pictures;
    AppServices services;
};

// The session gate's view, as the window shows it.
const QByteArray sessionGateSource = R"QML(
import QtQuick
import Veltrano.Ui
SessionGateView {
    required property AppServices appServices
    gate: appServices.sessionGate
    account: appServices.account
    services: appServices
}
)QML";

// The position the server keeps for a lesson, as listMyCourses gives it; 0 when none.
qint64 savedPositionMs(BackendClient &backend, const char *courseId, const char *lessonId)
{
    // Each call asks the server again, so the function can be polled until a report has arrived.
    const Json answer = QCoro::waitFor(backend.call(QStringLiteral("listMyCourses")));
    for (const Json &course : answer.value("courses", Json::array())) {
        if (course.value("id", "") != courseId)
            continue;
        for (const Json &lesson : course.value("lessons", Json::array())) {
            // The default applies only when the key is missing. A progress that is present but
            // null comes back as null, and the is_object() test keeps value() from being called on
            // it, which would throw.
            const Json progress = lesson.value("progress", Json::object());
            if (lesson.value("id", "") == lessonId && progress.is_object())
                return progress.value("positionMs", qint64(0));
        }
    }
    // An unknown course or lesson also ends here, so callers should test for a positive position
    // and not for 0.
    return 0;
}

// Keeps the order of the calls, so a caller can check that entering came before leaving.
QList<bool> fullScreenCalls(const FakeDeviceHost &host)
{
    QList<bool> calls;
    for (const FakeDeviceHost::Call &call : host.callsOf(QStringLiteral("setFullscreen")))
        calls.append(call.arguments.value(QStringLiteral("enabled")).toBool());
    return calls;
}

// Waits until the window has drawn its current state, so that a click lands where the
// last layout change put its target.
bool waitForFrame(QQuickWindow &window)
{
    // The spy is set up before the update so that the swap cannot be missed. The explicit update()
    // matters for a still scene, which would otherwise draw no new frame and let the wait run out.
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(2000);
}

void clickWhenDrawn(ComponentHost &ui, const char *name)
{
    QQuickItem *item = nullptr;
    // The item is looked up again on every poll, since QML may create it late. A failed check here
    // leaves only this helper; the test is marked as failed, but the caller goes on.
    QTRY_VERIFY2_WITH_TIMEOUT((item = ui.find(name)) && item->isVisible(), name, 10000);
    QVERIFY(waitForFrame(ui.window));
    WindowProbe::click(&ui.window, item);
}

// A click on the picture shows the stage's controls, unless they are shown already.
void showControls(ComponentHost &ui)
{
    if (ui.find("stageControlBar")->isVisible())
        return;
    clickWhenDrawn(ui, "stageGestures");
    QTRY_VERIFY(ui.find("stageControlBar")->isVisible());
}

// GETs a link as a browser on this device would, trusting the test CA.
struct Download
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Uses a network manager of its own, without the client's session, so the link has to be enough by
// itself to fetch the file.
Download download(const QString &link, const QString &caFile)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(link)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test CA is added to the default authorities rather than replacing them, and certificate
    // checks stay on.
    QList<QSslCertificate> authorities = tls.caCertificates();
    authorities.append(QSslCertificate::fromPath(caFile));
    tls.setCaCertificates(authorities);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = network.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort(); // shows as status 0
    Download result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    // The status, type and body have been copied into result by now, so the reply can go before
    // its manager does.
    delete reply;
    return result;
}

} // namespace

// The student portal against the reference backend: sign in, refresh, open a material,
// watch the live room, study a course on its study page, and delete an account.
class PortalEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareUi();
        // Checked first, so that missing media is reported as such and not as a player error
        // later. A failure in initTestCase keeps the other tests from running.
        QVERIFY2(QFile::exists(qEnvironmentVariable("VELTRANO_TEST_MEDIA") + "/C27-COMM-L01"),
                 "the make-test-media fixture did not run");
        QVERIFY2(m_server.start({"--seed-demo", "--media-dir", qEnvironmentVariable("VELTRANO_TEST_MEDIA")}),
                 qPrintable(m_server.errorString()));
    }

    void refreshAndOpenAMaterial()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000001", "study2027"));
        QVERIFY(!client.catalogue.courses().isEmpty());

        PortalShell shell;
        shell.setCatalogue(&client.catalogue);
        // The refresh is a second trip to the server after the one at sign-in, and its message
        // shows that it succeeded.
        awaitTask(shell.courseRefresh()->run());
        QCOMPARE(client.messages.text(), QString("课程已更新"));

        const auto material = std::find_if(client.catalogue.materials().begin(), client.catalogue.materials().end(),
                                           [](const MaterialRecord &m) { return m.kind == "pdf"; });
        QVERIFY(material != client.catalogue.materials().end());
        MaterialAccess access({client.backend, client.account, client.catalogue, client.clipboard,
                               client.messages, client.dialogs});
        // The task is left running because it waits for the dialog's answer, which this test gives
        // only at its end. Awaiting it here would block for good.
        QCoro::connect(access.openMaterial(*material), &access, [] {});
        QTRY_VERIFY_WITH_TIMEOUT(client.dialogs.isOpen(), 10000);
        QCOMPARE(client.dialogs.title(), material->title);
        const QString link = client.clipboard.text;
        QVERIFY(link.startsWith("https://127.0.0.1:"));

        const Download file = download(link, m_server.caFile());
        QCOMPARE(file.status, 200);
        QVERIFY2(file.contentType.startsWith("application/pdf"), file.contentType.constData());
        // A PDF file begins with these characters, so an error page sent with the right content
        // type would still fail.
        QVERIFY(file.body.startsWith("%PDF-"));
        // Answers the dialog so that the waiting task can finish while the objects it uses still
        // exist.
        client.dialogs.choose(QStringLiteral("知道了"));
    }

    void liveRoomPlaysTheStream()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000001", "study2027"));
        QVERIFY(!client.catalogue.liveSessions().isEmpty());
        const QString liveId = client.catalogue.liveSessions().first().id;

        ComponentHost host;
        // The page gets its services and the live id as initial properties, so both are there when
        // its bindings first run.
        QQuickItem *page = host.load("import Veltrano.Ui\nLiveRoomPage {}",
                                     {{"services", QVariant::fromValue(&client.services)}, {"liveId", liveId}},
                                     QSize(960, 900));
        QVERIFY(page);
        auto *room = page->property("room").value<LiveRoom *>();
        QVERIFY(room);
        QTRY_COMPARE_WITH_TIMEOUT(room->statusText(), QString("直播中"), 30000);
        QVERIFY(room->engine());
        const QByteArray frame = QCoro::waitFor(room->engine()->grabFrame(160, 90));
        // Four bytes a pixel: 160 * 90 * 4 = 57,600. A failed grab that gives an empty array stops
        // here.
        QCOMPARE(frame.size(), 160 * 90 * 4);
        // The cast is needed because char may be signed: a byte of 200 would otherwise read as -56
        // and never pass 40.
        QVERIFY(std::any_of(frame.begin(), frame.end(), [](char byte) { return quint8(byte) > 40; }));
        // A typed message goes to the top of the list and the field empties.
        QQuickItem *input = host.find("liveMessageInput");
        QVERIFY(input);
        // Key events go to the focused item, so without this the typed text would not reach the
        // field.
        input->forceActiveFocus();
        for (const char c : QByteArray("hello class"))
            QTest::keyClick(&host.window, c);
        // Checked before Return is pressed, since sending empties the text.
        QCOMPARE(room->inputText(), QString("hello class"));
        QTest::keyClick(&host.window, Qt::Key_Return);
        QCOMPARE(room->messages().first(), QString("hello class"));
        QCOMPARE(input->property("text").toString(), QString());

        QTest::qWait(500); // let the surface draw a picture for the screenshot
        host.screenshot("live-room-playing");
    }

    // From "继续学习" to leaving, on the real engine: keys, the speed sheet, the long-press
    // boost with its lock, full screen on the same engine, a lesson switch from the list, and
    // the last progress on the server.
    void studyPageOnTheRealEngine()
    {
        Client client(m_server);
        QVERIFY(client.signIn("13800000004", "welcome2027")); // no progress: starts at 1.1
        ComponentHost ui;
        // The factory must be set before the engine loads any QML, because the engine creates its
        // network manager from it. The engine does not own it, so client has to outlive ui.
        ui.engine.setNetworkAccessManagerFactory(&client.pictures);
        QVERIFY(ui.load(sessionGateSource, {{"appServices", QVariant::fromValue(&client.services)}}, {1280, 800}));
        clickWhenDrawn(ui, "continueButton");
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = ui.find("studyPage")));
        // A QPointer turns null when the page destroys its controller. The end of the test relies
        // on that; a plain pointer would be left dangling.
        QPointer<QObject> controller = page->property("controller").value<QObject *>();
        QVERIFY(controller);
        // Waiting for either outcome ends the poll early on an error, and the next check can then
        // print the error text instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(controller->property("ready").toBool() || controller->property("hasError").toBool(),
                                 30000);
        QVERIFY2(controller->property("ready").toBool(), qPrintable(controller->property("errorText").toString()));
        auto *engine = controller->property("engine").value<VideoEngine *>();
        QCOMPARE(controller->property("lessonTitle").toString(), QString("1.1 课程导学与考纲解读"));
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= 1s, 10000);
        // The covers come through the page's picture access, over verified TLS.
        QTRY_VERIFY_WITH_TIMEOUT(!ui.findAll("lessonCover").isEmpty()
                                     && ui.findAll("lessonCover").first()->property("status").toInt() == 1, 10000);

        // → jumps ahead by 15 s, ← back again.
        QTest::keyClick(&ui.window, Qt::Key_Right);
        // From about 1 s the jump lands near 16 s, so 14 leaves some room. Plain playback from
        // there would reach only about 11 s within the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= 14s, 10000);
        QObject *seek = controller->property("seek").value<QObject *>();
        // The first seek must settle before ← is pressed, so that the step back starts from the
        // new position: about 16 - 15 = 1 s, well below the 10 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(!seek->property("seeking").toBool(), 10000);
        QTest::keyClick(&ui.window, Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() < 10s && !seek->property("seeking").toBool(), 10000);

        // The speed sheet, reached through "更多".
        showControls(ui);
        clickWhenDrawn(ui, "moreButton");
        clickWhenDrawn(ui, "rateChip");
        clickWhenDrawn(ui, "rate_1.5x");
        // 1.5 differs from both normal speed and the 2.0 boost, so the later checks can tell a
        // restored rate from a reset one.
        QTRY_COMPARE_WITH_TIMEOUT(engine->playbackSpeed(), 1.5, 5000);
        ui.screenshot("study-e2e-1280");

        // A long press on the picture's left side boosts; sliding right locks it; the chip
        // ends it and the chosen rate comes back.
        QQuickItem *gestures = ui.find("stageGestures");
        // One fifth of the width from the left and half way down; on a picture 1000 wide that is x
        // = 200. Mouse events take window coordinates, hence the mapping to the scene.
        const QPoint pressAt = gestures->mapToScene(QPointF(gestures->width() * 0.2, gestures->height() / 2))
                                   .toPoint();
        QTest::mousePress(&ui.window, Qt::LeftButton, {}, pressAt);
        // The button stays down while this polls. Polling keeps the event loop running, which the
        // long press needs in order to be noticed.
        QTRY_COMPARE_WITH_TIMEOUT(engine->playbackSpeed(), 2.0, 5000);
        // The slide is sent in two steps so that the gesture sees movement, and the release comes
        // at the last point so that it adds none.
        QTest::mouseMove(&ui.window, pressAt + QPoint(30, 0));
        QTest::mouseMove(&ui.window, pressAt + QPoint(60, 0));
        QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, pressAt + QPoint(60, 0));
        QTRY_COMPARE(ui.find("speedChip")->property("text").toString(), QString("2.0x 已锁定 · 点按恢复"));
        // The button is up by now and the chosen rate is 1.5, so 2.0 can only come from the locked
        // boost.
        QCOMPARE(engine->playbackSpeed(), 2.0);
        clickWhenDrawn(ui, "speedChip");
        QTRY_COMPARE_WITH_TIMEOUT(engine->playbackSpeed(), 1.5, 5000);

        // Full screen shows the same engine, which keeps playing; F leaves.
        QTest::keyClick(&ui.window, Qt::Key_F);
        // The page exists only while full screen is on, so the lookup is tested for null before
        // its visibility is read.
        QTRY_VERIFY(ui.find("fullScreenPage") && ui.find("fullScreenPage")->isVisible());
        // A full second of progress from here shows that playback went on; the pointer comparison
        // below shows that it is the same engine.
        const auto before = engine->position();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= before + 1s, 10000);
        QCOMPARE(controller->property("engine").value<VideoEngine *>(), engine);
        ui.screenshot("study-e2e-full-screen");
        QTest::keyClick(&ui.window, Qt::Key_F);
        QTRY_VERIFY(!ui.find("fullScreenPage"));
        // Exactly two calls: any extra switch of the native window would fail this as well.
        QCOMPARE(fullScreenCalls(client.host), (QList<bool>{true, false}));
        QVERIFY(engine->isPlaying());

        // The second lesson from the list plays in its turn.
        clickWhenDrawn(ui, "lessonItem_1");
        // The title is awaited first, because ready may still be true from the first lesson and
        // would then prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(controller->property("lessonTitle").toString(), QString("1.2 傅里叶变换的物理意义"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->property("ready").toBool(), 30000);
        // Fetched again, since the switch may have given the controller another engine.
        engine = controller->property("engine").value<VideoEngine *>();
        // Playing to 3 s here is what lets the check on the saved position ask for at least 3000
        // ms.
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() >= 3s, 15000);

        // Back leaves the page; the last report reaches the server.
        showControls(ui);
        clickWhenDrawn(ui, "stageBackButton");
        // Null means that the controller is really gone, not just that the page is hidden.
        QTRY_VERIFY_WITH_TIMEOUT(controller.isNull(), 15000);
        QTRY_VERIFY(!ui.find("studyPage"));
        // The last report travels in the background after the page has closed, so the server is
        // asked repeatedly.
        QTRY_VERIFY_WITH_TIMEOUT(savedPositionMs(client.backend, "C27-COMM", "C27-COMM-L02") >= 3000, 15000);
        // The first lesson was left by switching, not by closing the page, and its progress must
        // have been saved too.
        QVERIFY(savedPositionMs(client.backend, "C27-COMM", "C27-COMM-L01") > 0);
    }

    void deletedAccountCannotSignInAgain()
    {
        // This account appears in no other test here, because its deletion lasts for as long as
        // the shared server runs.
        Client client(m_server);
        QVERIFY(client.signIn("13800000008", "farewell2027"));
        AccountPage page;
        page.setServices(&client.services);

        // A refused deletion must leave the session as it was and tell the user something.
        awaitTask(page.deleteAccount(QStringLiteral("wrong-password")));
        QVERIFY(client.gate.signedIn());
        QVERIFY(!client.messages.text().isEmpty());

        // The spaces around the password are intended: the deletion is expected to succeed in
        // spite of them.
        awaitTask(page.deleteAccount(QStringLiteral(" farewell2027 ")));
        QCOMPARE(client.messages.text(), QString("账号已注销"));
        QTRY_VERIFY_WITH_TIMEOUT(!client.gate.signedIn() && client.gate.signInForm(), 10000);
        // Compared a second time because the return to the sign-in form must not replace the
        // message.
        QCOMPARE(client.messages.text(), QString("账号已注销"));

        // signIn() also gives false when there is no form, but the wait above has already shown
        // that one exists. The form's message then confirms that the sign-in was refused.
        QVERIFY(!client.signIn("13800000008", "farewell2027"));
        QVERIFY(!client.gate.signInForm()->message().isEmpty());
    }

private:
    // Started once in initTestCase and used by every test, so progress and deletions carry over
    // from one test to the next in the order the slots are declared.
    ServerProcess m_server;
};

// These tests open windows, so they need the GUI application that this macro creates.
QTEST_MAIN(PortalEndToEndTest)
#include "tst_e2e_portal.moc"
