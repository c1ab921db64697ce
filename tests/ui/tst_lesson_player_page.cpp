/*
 * Plays lessons through the real page, controller and catalogue code, with the backend, device
 * host, clipboard and video engine replaced by fakes. Study wires these services together on one
 * virtual clock, and a case loads a QML source into a ComponentHost with Study's services as a
 * property. Requests go through the virtual transport to the script, whose answers decide whether
 * the controller becomes ready or reports an error. Playback and answers move only when a case
 * runs the clock, while visibility and layout need the real event loop, so the cases switch
 * between the two kinds of waiting.
 */
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/study_pages.h"
#include "security/security_guard.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "support/fake_video_engine.h"
#include "support/virtual_clock.h"
#include "support/virtual_transport.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QFontMetricsF>
#include <QtTest>

// Keeps the statically linked QML module in the program, so that the sources below can import
// Veltrano.Ui.
Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

// Builds the answer from the lesson asked for, so one handler serves both lessons: L1 gives
// request id rq-L1 and a media path under L1.
Json authAnswer(const QString &lessonId)
{
    const std::string id = toStdString(lessonId);
    return {{"success", true},
            {"requestId", "rq-" + id},
            {"source", {{"mp4Url", "https://media.test/" + id + "/lesson.mp4"}, {"hlsUrl", ""}}},
            {"playSessionId", "ps-1"}};
}

// One course of two lessons, the first one completed.
Json catalogueAnswer(const std::string &firstTitle = "第1讲 极限与连续")
{
    // The completed lesson is one of two, which the course list shows as 50%. Its duration of
    // 300000 ms is the 05:00 at the end of the player's time text.
    Json first = {{"id", "L1"},
                  {"title", firstTitle},
                  {"asset", {{"subtitleUrl", "https://media.test/L1/zh.vtt"}}},
                  {"progress", {{"completed", true}, {"positionMs", 0}, {"durationMs", 300000}}}};
    Json second = {{"id", "L2"}, {"title", "第2讲 导数"}};
    Json course = {{"id", "C1"}, {"title", "高等数学（上）"}, {"classId", "K1"},
                   {"lessons", Json::array({first, second})}};
    return {{"success", true}, {"courses", Json::array({course})}};
}

// The services a signed-in page binds to, with playback around fakes and time in a virtual
// clock.
struct Study
{
    explicit Study(const Json &catalogueAnswer = ::catalogueAnswer(),
                   const QString &cueText = QStringLiteral("函数极限的定义"))
        : transport(new VirtualTransport(clock, script))
        , backend(std::unique_ptr<BackendTransport>(transport))
        , device(&host)
    {
        // The token and phone put the client in the signed-in state directly, without a sign-in
        // exchange.
        backend.setSessionToken(QStringLiteral("token"));
        backend.setAccountPhone(QStringLiteral("13800000001"));
        account.publish({QStringLiteral("林同学"), QStringLiteral("13800000001"),
                         QStringLiteral("138****0001"), QStringLiteral("DV00000000000000AA")});
        // The handler runs for each request and reads the lesson id from it. Calling respond()
        // again for the same name replaces it, which the refusal case uses to refuse first and
        // allow later.
        script.respond(QStringLiteral("authPlayback"),
                       [](const Json &envelope) { return authAnswer(textOf(envelope, "lessonId")); });
        catalogue.applyCatalogue(catalogueAnswer);
        // pages was built before this line, but its subtitle loader reads cue only when it runs,
        // so the text set here is the one shown.
        cue = cueText;
        // Each engine runs on Study's clock, so its position advances with runFor() and runUntil()
        // and not with real time.
        pages.setEngineFactory([this](const QUrl &url) {
            return std::unique_ptr<VideoEngine>(
                std::make_unique<FakeVideoEngine>(url, FakeVideoEngine::Script{}, clock));
        });
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.securityGuard = &guard;
        services.messageBar = &messages;
        services.studyPages = &pages;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
    }

    int authCalls() const { return script.sendCount(QStringLiteral("authPlayback")); }

    // The declaration order matters: members are initialised from top to bottom and many take
    // references to earlier ones. clock and script must come before transport, and pages, which
    // uses nearly all of them, comes after them and is destroyed before them.
    VirtualClock clock;
    FakeTransport script;
    // Not an owner: the constructor hands the object to backend in a unique_ptr, so it lives as
    // long as backend does.
    VirtualTransport *transport;
    BackendClient backend;
    AccountSummary account;
    FakeDeviceHost host;
    DeviceChannel device;
    MessageBar messages;
    FakeClipboard clipboard;
    ProgressQueues queues{backend, device, clock};
    CatalogueStore catalogue{backend, messages};
    ClassLearningHolder classLearning{backend};
    SecurityGuard guard{backend, account, clock};
    PolicyHolder policy;
    WatermarkTextSource watermarkText{account, clock};
    QString cue;
    // The last argument stands in for the subtitle download. It captures this, so a Study has to
    // stay at the address where it was built.
    StudyPages pages{{clock, backend, account, device, messages, clipboard, queues, catalogue,
                      classLearning, guard, policy,
                      [this](QString) -> QCoro::Task<QList<SubtitleCue>> {
                          // One cue from 0 to 10 minutes outlasts the 5 minute lesson, so it is
                          // due at whatever position a test has reached.
                          co_return QList<SubtitleCue>{{0s, 10min, cue}};
                      }}};
    AppServices services;
};

// The signed-in page with a stand-in session gate that is always signed in.
const QByteArray signedInSource = R"QML(
import QtQuick
import QtQuick.Controls
import Veltrano.Ui
Item {
    id: host
    required property QtObject services
    QtObject {
        id: signedInGate
        property bool signedIn: true
        property bool signingOut: false
        property var signInForm: null
        property int role: 0
        signal closePagesRequested()
        function start() {}
        function stop() {}
        function requestSignOut() {}
    }
    SessionGateView {
        anchors.fill: parent
        gate: signedInGate
        account: host.services.account
        services: host.services
    }
}
)QML";

// The player alone, without the session gate or course list. Only the course is named; the
// services property is supplied when the source is loaded.
const QByteArray playerSource = R"QML(
import QtQuick
import Veltrano.Ui
LessonPlayerPage {
    courseId: "C1"
}
)QML";

// A course id that the catalogue answer does not contain.
const QByteArray unknownCourseSource = R"QML(
import QtQuick
import Veltrano.Ui
LessonPlayerPage {
    courseId: "missing"
}
)QML";

// A null item gives a marker text, so a comparison fails with a readable message instead of a
// crash.
QString shownText(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Waits until the window has drawn its current state, so that layouts changed by the last
// property change have placed their items where a click lands.
bool waitForFrame(QQuickWindow &window)
{
    // The spy is connected before the update is requested, so the frame cannot slip past it. If
    // none arrives within 2 s the result is false.
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(2000);
}

// Null both for a missing page and for a page that has no controller, as with an unknown course.
QObject *controllerOf(const QQuickItem *page)
{
    return page ? page->property("controller").value<QObject *>() : nullptr;
}

// The item shows its text as plain characters, markup included: as wide as those characters
// in its font, where styled text would drop the tags (and fetch an image's address).
bool showsLiterally(const QQuickItem *item)
{
    // The format alone is checked first, then the drawn width. For the bold title used below,
    // styled text would draw 6 of its 13 characters and fall well short of the literal width; the
    // factor 0.9 leaves room for small differences in text measurement.
    if (!item || item->property("textFormat").toInt() != Qt::PlainText)
        return false;
    const QString text = item->property("text").toString();
    const qreal literalWidth = QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(text);
    return item->property("contentWidth").toReal() >= 0.9 * literalWidth;
}

} // namespace

// Each case declares its Study before its ComponentHost, so the window and page are destroyed
// before the services they are bound to. The QTRY macros wait in real time for the scene to
// change, while study.clock.runUntil() advances virtual time for anything the controller or engine
// does; the limits given to it, such as 30s, are virtual.
class LessonPlayerPageTest : public QObject
{
    Q_OBJECT

private slots:
    void courseListOpensThePlayerAndBackReturns()
    {
        Study study;
        ComponentHost ui;
        QVERIFY(ui.load(signedInSource, {{"services", QVariant::fromValue(&study.services)}}, {1000, 640}));

        QQuickItem *card = nullptr;
        // The assignment is inside the condition so that the lookup is repeated on each try; card
        // is set once the item exists.
        QTRY_VERIFY((card = ui.find("continueCard")) && card->isVisible());
        QCOMPARE(shownText(ui.find("courseProgressText")), QStringLiteral("学习进度 50%"));

        // The button must have its final place before the click, which is aimed at the item's
        // position in the window.
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("continueButton"));
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = ui.find("lessonPlayerPage")));
        // A QPointer becomes null when the controller is deleted, which is how the end of this
        // case sees that the page has let go of it.
        QPointer<QObject> controller = controllerOf(page);
        QVERIFY(controller);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        // Two seconds of virtual playback move the position off zero, which the time text check
        // below depends on.
        study.clock.runFor(2s);

        QCOMPARE(shownText(ui.find("playerLessonTitle")), QStringLiteral("第1讲 极限与连续"));
        QCOMPARE(shownText(ui.find("playerSourceStatus")), QStringLiteral("已鉴权"));
        // The button names the action it offers, so the label for pause means that the lesson is
        // playing.
        QCOMPARE(shownText(ui.find("playerPlayButton")), QStringLiteral("暂停"));
        QVERIFY(shownText(ui.find("playerTimeText")).endsWith(QStringLiteral(" / 05:00")));
        QVERIFY(shownText(ui.find("playerTimeText")) != QStringLiteral("00:00 / 05:00"));
        QVERIFY(ui.find("playerSlider")->isEnabled());
        QCOMPARE(shownText(ui.find("playerCue")), QStringLiteral("函数极限的定义"));
        QVERIFY(ui.find("playerSubtitleButton")->isVisible());
        QVERIFY(!ui.find("playerErrorPanel")->isVisible());
        QVERIFY(!ui.find("playerBusy")->isVisible());
        QTRY_VERIFY(!ui.find("portalShell")->isVisible());
        ui.screenshot("player");

        // The speed menu applies the chosen rate; Right skips forward.
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("playerSpeedButton"));
        QQuickItem *rate = nullptr;
        QTRY_VERIFY((rate = ui.find("playerRate_1.5x")) && rate->isVisible());
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, rate);
        QVERIFY(study.clock.runUntil([&] { return shownText(ui.find("playerSpeedButton")) == "1.5x"; }, 5s));
        // The controller exposes its engine as a plain object; the cast gives access to the speed
        // and the list of seeks that the fake records.
        auto *engine = qobject_cast<FakeVideoEngine *>(controller->property("engine").value<QObject *>());
        QVERIFY(engine);
        QCOMPARE(engine->playbackSpeed(), 1.5);
        QTRY_VERIFY(!rate->isVisible());
        // Seeks are counted before the key press, so that the wait ends on a new seek and not on
        // an earlier one.
        const qsizetype seeks = engine->seeks().size();
        QTest::keyClick(&ui.window, Qt::Key_Right);
        QVERIFY(study.clock.runUntil([&] { return engine->seeks().size() > seeks; }, 5s));
        // Only a lower bound: the step is 15 s from a position that is not pinned here but cannot
        // be below zero.
        QVERIFY(engine->seeks().last() >= 15000);

        // The skip step is the current policy's: its buttons and the arrow keys follow it.
        QCOMPARE(shownText(ui.find("playerForwardButton")), QStringLiteral("+15s"));
        // Takes the current policy with one value changed and swaps it in during playback; the
        // labels must follow without the page being reopened.
        study.policy.replace(study.policy.policy().withSeekStepSeconds(10));
        QCOMPARE(shownText(ui.find("playerBackwardButton")), QStringLiteral("-10s"));
        QCOMPARE(shownText(ui.find("playerForwardButton")), QStringLiteral("+10s"));
        QObject *seek = controller->property("seek").value<QObject *>();
        // The earlier skip has to finish first, or the position read next would not be a settled
        // starting point.
        QVERIFY(study.clock.runUntil([&] { return !seek->property("seeking").toBool(); }, 5s));
        const qint64 beforeStep = engine->position().count();
        const qsizetype seeksBeforeStep = engine->seeks().size();
        QTest::keyClick(&ui.window, Qt::Key_Right);
        QVERIFY(study.clock.runUntil([&] { return engine->seeks().size() > seeksBeforeStep; }, 5s));
        // No virtual time passes between reading the position and pressing the key, so the target
        // is exact: from 20000 ms it would be 30000 ms.
        QCOMPARE(engine->seeks().last(), beforeStep + 10000);

        // Space pauses; the subtitle toggle hides the cue.
        QTest::keyClick(&ui.window, Qt::Key_Space);
        QVERIFY(study.clock.runUntil([&] { return !controller->property("playing").toBool(); }, 5s));
        QCOMPARE(shownText(ui.find("playerPlayButton")), QStringLiteral("播放"));
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("playerSubtitleButton"));
        // The toggle takes effect within the click itself, so neither check needs to wait.
        QVERIFY(!controller->property("subtitles").value<QObject *>()->property("on").toBool());
        QVERIFY(!ui.find("playerCue")->isVisible());

        // Escape leaves: the page closes, the playback is handed back, the list shows again.
        QSignalSpy leaving(controller, SIGNAL(closeRequested()));
        QTest::keyClick(&ui.window, Qt::Key_Escape);
        // Leaving takes virtual time, so the clock has to run before the page asks to be closed;
        // the deletion that follows is waited for in real time.
        QVERIFY(study.clock.runUntil([&] { return leaving.size() == 1; }, 30s));
        QTRY_VERIFY(controller.isNull());
        QVERIFY(!ui.find("lessonPlayerPage"));
        QTRY_VERIFY(ui.find("continueButton") && ui.find("continueButton")->isVisible());
    }

    // Qt Test calls this function first and then runs refusalShowsTheErrorPanel() once for each
    // row. An empty downloadUrl marks a plain refusal, a filled one a refusal that asks for an
    // update.
    void refusalShowsTheErrorPanel_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("downloadUrl");
        // Backend text is data: its markup is shown, not applied.
        QTest::newRow("refused") << QStringLiteral("当前账号暂无该课节的<b>播放权限</b>") << QString();
        QTest::newRow("update required") << QStringLiteral("请升级到最新版本")
                                         << QStringLiteral("https://dl.test/app");
    }

    void refusalShowsTheErrorPanel()
    {
        QFETCH(QString, message);
        QFETCH(QString, downloadUrl);
        const bool offersDownload = !downloadUrl.isEmpty();

        Study study;
        Json refusal = {{"success", false}, {"msg", toStdString(message)}};
        if (offersDownload) {
            refusal["code"] = "APP_UPDATE_REQUIRED";
            refusal["downloadUrl"] = toStdString(downloadUrl);
        }
        // Replaces the granting handler set by Study. This must happen before the page is loaded,
        // because loading starts the authorisation.
        study.script.respond(QStringLiteral("authPlayback"), [=](const Json &) { return refusal; });
        ComponentHost ui;
        QQuickItem *page = ui.load(playerSource, {{"services", QVariant::fromValue(&study.services)}}, {960, 600});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(controller);
        // The clock has not run since loading, so the request is still unanswered and the busy
        // sign must be showing.
        QVERIFY(ui.find("playerBusy")->isVisible());
        QVERIFY(study.clock.runUntil([&] { return !controller->property("errorText").toString().isEmpty(); }, 30s));

        QTRY_VERIFY(ui.find("playerErrorPanel")->isVisible());
        // Only the beginning is compared, which lets the panel add text after the backend's
        // message.
        QVERIFY(shownText(ui.find("playerErrorText")).startsWith(message));
        QCOMPARE(ui.find("playerErrorText")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!ui.find("playerBusy")->isVisible());
        QVERIFY(ui.find("playerRetryButton")->isVisible());
        QVERIFY(ui.find("playerDiagnosticsButton")->isVisible());
        // The update button depends on the row: hidden for the plain refusal, visible when the
        // answer carried a download address.
        QCOMPARE(ui.find("playerUpdateButton")->isVisible(), offersDownload);
        if (offersDownload)
            ui.screenshot("player-error");

        // Retry authorises again and, answered this time, plays.
        const int calls = study.authCalls();
        // The handler is changed before the click so that the retry meets the granting answer.
        // With the count taken just above, calls + 1 proves that one click sends one request.
        study.script.respond(QStringLiteral("authPlayback"),
                             [](const Json &envelope) { return authAnswer(textOf(envelope, "lessonId")); });
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("playerRetryButton"));
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        QCOMPARE(study.authCalls(), calls + 1);
        QTRY_VERIFY(!ui.find("playerErrorPanel")->isVisible());
    }

    void lessonTitleAndCueAreShownLiterally()
    {
        // Both texts carry markup, the cue also an entity and an image, and all of it has to
        // appear as typed.
        Study study(catalogueAnswer("<b>第1讲</b> 极限"), QStringLiteral("<u>重点</u>&amp;<img src=\"https://media.test/x.png\">"));
        ComponentHost ui;
        QQuickItem *page = ui.load(playerSource, {{"services", QVariant::fromValue(&study.services)}}, {960, 600});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        // Being ready is not enough for a cue to show; a second of playback gives the page a
        // position to pick it for.
        study.clock.runFor(1s);
        QTRY_COMPARE(shownText(ui.find("playerLessonTitle")), QStringLiteral("<b>第1讲</b> 极限"));
        QVERIFY(showsLiterally(ui.find("playerLessonTitle")));
        QTRY_COMPARE(shownText(ui.find("playerCue")), study.cue);
        QVERIFY(showsLiterally(ui.find("playerCue")));
    }

    void unknownCourseOffersOnlyBack()
    {
        Study study;
        ComponentHost ui;
        QQuickItem *page = ui.load(unknownCourseSource, {{"services", QVariant::fromValue(&study.services)}},
                                   {960, 600});
        QVERIFY(page);
        // No controller is made for a course that is not in the catalogue, so there is nothing to
        // retry and the error panel is there at once, without running the clock.
        QVERIFY(!controllerOf(page));
        QVERIFY(ui.find("playerErrorPanel")->isVisible());
        QVERIFY(!ui.find("playerRetryButton")->isVisible());
        QVERIFY(!ui.find("playerBusy")->isVisible());
        // With no controller to ask for closing, the page itself emits the signal, and it does so
        // during the click, so the count is checked without waiting.
        QSignalSpy closed(page, SIGNAL(closed()));
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("playerErrorBackButton"));
        QCOMPARE(closed.size(), 1);
    }
};

// Supplies main() with a Qt application object. The include after it brings in the moc output that
// a Q_OBJECT class declared in a source file needs.
QTEST_MAIN(LessonPlayerPageTest)
#include "tst_lesson_player_page.moc"
