/*
 * Drives the study page in real windows against fake services. The Study fixture wires a course,
 * the sign-in flow and playback; PlayingPage opens the page on top of it and waits until the first
 * lesson is ready. Playback, seeks and the hiding of controls follow a virtual clock that the
 * tests move forward, while drawing, popups and long presses take real time, so tests use runUntil
 * or runFor for the former and QTRY or qWait for the latter. The fixture is declared before the
 * window, so that it outlives the page bound to it.
 */
#include "backend/sign_in_fixture.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/dialog_service.h"
#include "interactions/danmaku_preference.h"
#include "playback/player_fixture.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/picture_network_factory.h"
#include "screens/session_gate.h"
#include "screens/study_pages.h"
#include "support/media_file_server.h"
#include "support/test_pki.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QFontMetricsF>
#include <QImage>
#include <QStyleHints>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

using player_fixture::FakeServices;

// One course of two lessons, the first one completed.
Json catalogueAnswer(const std::string &firstTitle = "第1讲 极限与连续")
{
    // The completed flag alone makes this lesson 100%, although its saved position is 0. The
    // duration of 300000 ms is the 05:00 that the time label shows.
    Json first = {{"id", "L1"},
                  {"title", firstTitle},
                  {"asset", {{"subtitleUrl", "https://media.test/L1/zh.vtt"}}},
                  {"progress", {{"completed", true}, {"positionMs", 0}, {"durationMs", 300000}}}};
    // Without a progress entry the lesson counts as not started, so the course stands at one of
    // two lessons, 50%.
    Json second = {{"id", "L2"}, {"title", "第2讲 导数"}};
    Json course = {{"id", "C1"}, {"title", "高等数学（上）"}, {"classId", "K1"}, {"teacher", "远航哥"},
                   {"lessons", Json::array({first, second})}};
    return {{"success", true}, {"courses", Json::array({course})}};
}

// The services a signed-in page binds to, with playback around fakes and time in a virtual
// clock, and the session gate with the sign-in flows of the sign-in fixture's folders.
struct Study : FakeServices
{
    explicit Study(const Json &catalogueAnswer = ::catalogueAnswer(),
                   const QString &cueText = QStringLiteral("函数极限的定义"))
    {
        host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00000000000000AA"));
        // Applied at once, so tests that open the study page directly find the course without
        // signing in.
        catalogue.applyCatalogue(catalogueAnswer);
        // Signing in delivers a catalogue too, and it passes through this sink into the same
        // store. The sign-in answer below is therefore given the same courses; with others it
        // would replace the course under test.
        completion.setCatalogueSink([this](const Json &answer) { catalogue.applyCatalogue(answer); });
        Json signInAnswer = SignInFixture::successAnswer();
        signInAnswer["courses"] = catalogueAnswer["courses"];
        script.answer(QStringLiteral("loginAppAccount"), signInAnswer);
        cue = cueText;
        // Playback gets a fake engine that runs on the virtual clock, so its position moves with
        // the time a test lets pass and no media is loaded.
        pages.setEngineFactory([this](const QUrl &url) {
            return std::unique_ptr<VideoEngine>(
                std::make_unique<FakeVideoEngine>(url, FakeVideoEngine::Script{}, clock));
        });
        // Filled at the end of the constructor, before a page is loaded from these services.
        services.sessionGate = &gate;
        services.account = &account;
        services.catalogue = &catalogue;
        services.policyHolder = &policy;
        services.watermarkText = &watermarkText;
        services.classLearning = &classLearning;
        services.securityGuard = &guard;
        services.messageBar = &messages;
        services.dialogs = &dialogs;
        services.studyPages = &pages;
        services.backend = &backend;
        services.device = &device;
        services.clipboard = &clipboard;
    }

    // Signs in through the shown sign-in screen's form, in virtual time.
    bool signIn()
    {
        // There is no form to fill when the gate does not offer one, and the helper then reports
        // failure to its caller.
        SignInForm *form = gate.signInForm();
        if (!form)
            return false;
        form->setPhone(QStringLiteral("13800001234"));
        form->setPassword(QStringLiteral("pw"));
        form->setAgreed(true);
        form->setRemember(false);
        // The sign-in is a coroutine, so this call only starts it. Running the clock lets it
        // finish, and the result is read from the gate, not from the task.
        QCoro::connect(form->signIn(), form, [] {});
        return clock.runUntil([this] { return gate.signedIn(); }, 30s);
    }

    // The order of these members matters: the environment lies in the folders, the session store
    // uses the environment, and the gate takes both. Reverse destruction removes the temporary
    // folders after their users are gone.
    QTemporaryDir folders;
    FolderEnvironment environment = SignInFixture::environmentIn(folders);
    SessionStore sessionStore{device, environment};
    SignInCompletion completion{backend, account};
    SessionGate gate{{backend, device, sessionStore, completion, messages, environment, QStringLiteral("windows")},
                     SignInFixture::filingNumber};
    ProgressQueues queues{backend, device, clock};
    CatalogueStore catalogue{backend, messages};
    ClassLearningHolder classLearning{backend};
    WatermarkTextSource watermarkText{account, clock};
    QString cue;
    DialogService dialogs;
    DanmakuPreference danmakuPreference{device};
    // The subtitle callback reads cue when it is called, not when it is made, so the text assigned
    // in the constructor body is the one shown. The single cue lasts 10 minutes, longer than the
    // five-minute lesson, so it is on screen wherever a test seeks to.
    StudyPages pages{{clock, backend, account, device, messages, clipboard, queues, catalogue,
                      classLearning, guard, policy,
                      [this](QString) -> QCoro::Task<QList<SubtitleCue>> {
                          co_return QList<SubtitleCue>{{0s, 10min, cue}};
                      },
                      dialogs, danmakuPreference}};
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

const QByteArray studySource = R"QML(
import QtQuick
import Veltrano.Ui
StudyPage {
    courseId: "C1"
}
)QML";

// The study page opened at a lesson of the course.
QByteArray studySourceAt(const QString &lessonId)
{
    // The id is pasted into the QML string as it stands, so it must not contain a quote or a
    // backslash. The tests pass plain ids such as L2.
    return QByteArray("import QtQuick\nimport Veltrano.Ui\nStudyPage { courseId: \"C1\"; initialLessonId: \"")
        + lessonId.toUtf8() + "\" }";
}

const QByteArray unknownCourseSource = R"QML(
import QtQuick
import Veltrano.Ui
StudyPage {
    courseId: "missing"
}
)QML";

// Returns a marker for a missing item, so a comparison fails with a readable text instead of a
// null access.
QString shownText(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Waits until the window has drawn its current state, so that layouts changed by the last
// property change have placed their items where a click lands.
bool waitForFrame(QQuickWindow &window)
{
    // The spy is attached before the update is requested, so the swap cannot slip by unseen. The
    // wait takes real time and gives false if no frame comes within 2 seconds.
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(2000);
}

// Null for a missing page and also for a page without a controller, as with an unknown course.
QObject *controllerOf(const QQuickItem *page)
{
    return page ? page->property("controller").value<QObject *>() : nullptr;
}

// The item shows its text as plain characters, markup included: as wide as those characters
// in its font, where styled text would drop the tags (and fetch an image's address).
bool showsLiterally(const QQuickItem *item)
{
    // The format must be PlainText and not merely happen to look so: automatic detection would
    // accept this text until it contained a tag.
    if (!item || item->property("textFormat").toInt() != Qt::PlainText)
        return false;
    const QString text = item->property("text").toString();
    // The measured width covers the tags as well. Rendering "<b>第1讲</b> 极限" as styled text would
    // lose seven characters and fall clearly below it; the 0.9 leaves room for small differences
    // in text measurement. The text must fit on one line, since wrapping also reduces
    // contentWidth.
    const qreal literalWidth = QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(text);
    return item->property("contentWidth").toReal() >= 0.9 * literalWidth;
}

// Each step tolerates null, so a missing page, session or part comes out as null rather than a
// crash.
QObject *sessionPart(const QQuickItem *page, const char *part)
{
    QObject *session = page ? page->property("session").value<QObject *>() : nullptr;
    return session ? session->property(part).value<QObject *>() : nullptr;
}

// The inline control layer of the page.
QObject *stageControls(const QQuickItem *page)
{
    QObject *controls = sessionPart(page, "controls");
    return controls ? controls->property("stage").value<QObject *>() : nullptr;
}

// Keeps the order of the calls, so a test can tell entering from leaving: true, then false.
QList<bool> fullScreenCalls(const FakeDeviceHost &host)
{
    QList<bool> calls;
    for (const FakeDeviceHost::Call &call : host.callsOf(QStringLiteral("setFullscreen")))
        calls.append(call.arguments.value(QStringLiteral("enabled")).toBool());
    return calls;
}

// The item's place in the stage's coordinates.
QRectF inStage(const QQuickItem *item, const ComponentHost &ui)
{
    // Positions in the stage stay comparable when the page is laid out anew or the stage moves in
    // the window.
    const QQuickItem *stage = ui.find("playerStage");
    return QRectF(item->mapToItem(stage, QPointF(0, 0)), item->size());
}

// A point of the item, given as shares of its width and height, in the window.
QPoint at(const QQuickItem *item, double x, double y)
{
    // For example, 0.5 and 0.5 give the centre. The point is computed from the current size, so it
    // has to be taken again after a resize.
    return item->mapToScene(QPointF(item->width() * x, item->height() * y)).toPoint();
}

// A study session of the course on the fixture's services, as StudyPages makes one.
std::unique_ptr<StudySession> sessionOf(Study &study, const CourseRecord &course)
{
    // The session works on references into the fixture, so study must outlive what is returned.
    // Subtitles come back empty, and the callback that returns Json simply answers that its data
    // was queued.
    PlayerEngineController::Dependencies deps{
        study.clock, study.backend, study.account, study.device, study.messages, study.clipboard, study.policy,
        [&study](const QUrl &url) {
            return std::unique_ptr<VideoEngine>(std::make_unique<FakeVideoEngine>(url, FakeVideoEngine::Script{}, study.clock));
        },
        [](QString) -> QCoro::Task<QList<SubtitleCue>> { co_return QList<SubtitleCue>(); },
        [](const QString &, const Json &) -> QCoro::Task<Json> { co_return Json{{"queued", true}}; },
        {}};
    auto session = std::make_unique<StudySession>(std::move(deps), course, study.dialogs, study.danmakuPreference);
    // The course is opened here, so callers receive a session that already has its player set up.
    session->player()->open(course);
    return session;
}

// The study page shown at 1280 by 800, playing its first lesson.
struct PlayingPage
{
    bool open()
    {
        QQuickItem *page = ui.load(studySource, {{"services", QVariant::fromValue(&study.services)}}, {1280, 800});
        controller = controllerOf(page);
        // The page reports ready only after virtual time has passed, so the clock is run for up to
        // 30 s of it. A page without a controller fails here before the pointer is used.
        if (!controller || !study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s))
            return false;
        // The cast gives null for another kind of engine, and the final check turns that into a
        // failed open.
        engine = qobject_cast<FakeVideoEngine *>(controller->property("engine").value<QObject *>());
        seek = controller->property("seek").value<QObject *>();
        // The closing wait for a frame lets the caller click at once, with the items in their
        // final places.
        return engine && seek && waitForFrame(ui.window);
    }
    // Valid only after open() has succeeded, since seek is null until then.
    bool seeking() const { return seek->property("seeking").toBool(); }

    // Declared before the window, so the page is torn down while its services still exist.
    Study study;
    ComponentHost ui;
    QObject *controller = nullptr;
    FakeVideoEngine *engine = nullptr;
    QObject *seek = nullptr;
};

// The glyph drawn on the cover of the lesson item of that row.
QString coverGlyphOf(const ComponentHost &ui, int row)
{
    // The glyphs of the different rows share one object name, so the right one is found as a
    // descendant of the row's item. A hidden glyph and an absent one give different markers, which
    // shows in a failed comparison.
    const QQuickItem *item = ui.find(QStringLiteral("lessonItem_%1").arg(row));
    for (QQuickItem *glyph : ui.findAll(QStringLiteral("lessonCoverGlyph"))) {
        if (item && item->isAncestorOf(glyph))
            return glyph->isVisible() ? glyph->property("text").toString() : QStringLiteral("<hidden>");
    }
    return QStringLiteral("<missing>");
}

} // namespace

class StudyPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Follows one student through the whole path: sign-in, course list, study page, controls,
    // keys, full screen and back. The steps build on each other, so the state left by one, such as
    // the rate or the seek position, is the start of the next.
    void courseListOpensTheStudyPageAndBackReturns()
    {
        Study study;
        ComponentHost ui;
        QVERIFY(ui.load(sessionGateSource, {{"appServices", QVariant::fromValue(&study.services)}}, {1000, 640}));
        QTRY_VERIFY(ui.find("signInButton"));
        QVERIFY(study.signIn());

        QQuickItem *card = nullptr;
        // The card is looked up again on each try, because it is created only after the sign-in
        // has brought in the portal.
        QTRY_VERIFY((card = ui.find("continueCard")) && card->isVisible());
        QCOMPARE(shownText(ui.find("courseProgressText")), QStringLiteral("学习进度 50%"));

        // The card may be visible before it has its final place, and the click goes to a position
        // in the window.
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("continueButton"));
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = ui.find("studyPage")));
        // A guarded pointer, because closing the page destroys the controller and the end of the
        // test checks that it is gone.
        QPointer<QObject> controller = controllerOf(page);
        QVERIFY(controller);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        // Two seconds of playback move the position off 00:00, which the time label is checked for
        // below.
        study.clock.runFor(2s);
        QTRY_VERIFY(!ui.find("portalShell")->isVisible());

        // A tap on the picture shows the controls.
        QVERIFY(!ui.find("stageControlBar")->isVisible());
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("stageGestures"));
        QTRY_VERIFY(ui.find("stageControlBar")->isVisible());
        QCOMPARE(shownText(ui.find("controlBarLessonTitle")), QStringLiteral("第1讲 极限与连续"));
        // The button is named after what a press would do, so it reads as pause while the lesson
        // plays.
        QCOMPARE(ui.find("stagePlayButton")->property("name").toString(), QStringLiteral("暂停"));
        QVERIFY(shownText(ui.find("timeLabel")).endsWith(QStringLiteral(" / 05:00")));
        QVERIFY(shownText(ui.find("timeLabel")) != QStringLiteral("00:00 / 05:00"));
        QVERIFY(ui.find("positionBar")->isEnabled());
        QCOMPARE(shownText(ui.find("stageCue")), QStringLiteral("函数极限的定义"));
        QVERIFY(!ui.find("stageStatusColumn")->isVisible());
        QCOMPARE(shownText(ui.find("interactionChip")), QStringLiteral("互动"));
        // The side panel: the current lesson, the states of the others, the teacher.
        QCOMPARE(shownText(ui.find("summaryPercentChip")), QStringLiteral("已完成 100%"));
        QCOMPARE(shownText(ui.find("lessonCountChip")), QStringLiteral("2 节课"));
        const QList<QQuickItem *> details = ui.findAll("lessonDetail");
        QCOMPARE(details.size(), 2);
        // The detail texts are read in row order: L1 is complete, L2 has no progress.
        QCOMPARE(shownText(details.at(0)), QStringLiteral(" · 已完成 100%"));
        QCOMPARE(shownText(details.at(1)), QStringLiteral(" · 未学"));
        QCOMPARE(ui.findAll("playingChip").first()->isVisible(), true);
        QCOMPARE(shownText(ui.find("teacherName")), QStringLiteral("岚舟教育教研组"));
        ui.screenshot("study-wide-controls");

        // "更多" pins the controls and opens the more panel; its rate chip opens the sheet,
        // which applies the chosen rate.
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("moreButton"));
        QTRY_VERIFY(ui.find("morePanel")->isVisible());
        QCOMPARE(shownText(ui.find("sourceStatusChip")), QStringLiteral("已鉴权"));
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("rateChip"));
        QQuickItem *rate = nullptr;
        QTRY_VERIFY((rate = ui.find("rate_1.5x")) && rate->isVisible());
        ui.screenshot("study-speed-sheet");
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, rate);
        // The chip and the engine are both checked: the chip tells what the page believes, the
        // engine what was applied.
        QVERIFY(study.clock.runUntil([&] { return shownText(ui.find("rateChip")) == "1.5x"; }, 5s));
        auto *engine = qobject_cast<FakeVideoEngine *>(controller->property("engine").value<QObject *>());
        QVERIFY(engine);
        QCOMPARE(engine->playbackSpeed(), 1.5);
        QTRY_VERIFY(!ui.find("speedSheet")->isVisible());

        // The keys are the page's again. Right skips forward by the current policy's step,
        // which the buttons name.
        QVERIFY(!ui.find("speedSheet")->isAncestorOf(ui.window.activeFocusItem()));
        // The seek is carried out in virtual time, so the test waits for the list to grow rather
        // than reading it straight after the key press.
        const qsizetype seeks = engine->seeks().size();
        QTest::keyClick(&ui.window, Qt::Key_Right);
        QVERIFY(study.clock.runUntil([&] { return engine->seeks().size() > seeks; }, 5s));
        // A step of 15 s forward from a position of 0 or later ends at 15000 ms or more.
        QVERIFY(engine->seeks().last() >= 15000);
        QCOMPARE(shownText(ui.find("stageForwardButton")), QStringLiteral("+15s"));
        // The labels must follow the new policy at once, with no clock run in between.
        study.policy.replace(study.policy.policy().withSeekStepSeconds(10));
        QCOMPARE(shownText(ui.find("stageBackwardButton")), QStringLiteral("-10s"));
        QCOMPARE(shownText(ui.find("stageForwardButton")), QStringLiteral("+10s"));
        QObject *seek = controller->property("seek").value<QObject *>();
        // A seek still under way would make the starting position of the next step uncertain.
        QVERIFY(study.clock.runUntil([&] { return !seek->property("seeking").toBool(); }, 5s));
        // The clock stands still between this reading and the key press, so the target can be
        // checked exactly: this position plus 10000 ms.
        const qint64 beforeStep = engine->position().count();
        const qsizetype seeksBeforeStep = engine->seeks().size();
        QTest::keyClick(&ui.window, Qt::Key_Right);
        QVERIFY(study.clock.runUntil([&] { return engine->seeks().size() > seeksBeforeStep; }, 5s));
        QCOMPARE(engine->seeks().last(), beforeStep + 10000);
        QVERIFY(study.clock.runUntil([&] { return !seek->property("seeking").toBool(); }, 5s));

        // Space pauses; S hides the cue.
        QTest::keyClick(&ui.window, Qt::Key_Space);
        QVERIFY(study.clock.runUntil([&] { return !controller->property("playing").toBool(); }, 5s));
        QCOMPARE(ui.find("stagePlayButton")->property("name").toString(), QStringLiteral("播放"));
        QTest::keyClick(&ui.window, Qt::Key_S);
        QVERIFY(!controller->property("subtitles").value<QObject *>()->property("on").toBool());
        QVERIFY(!ui.find("stageCue")->isVisible());
        QCOMPARE(shownText(ui.find("subtitleChip")), QStringLiteral("字幕关"));
        QTest::keyClick(&ui.window, Qt::Key_Space);
        QVERIFY(study.clock.runUntil([&] { return controller->property("playing").toBool(); }, 5s));

        // F opens the full-screen page on the same engine; a second F leaves it, and the
        // window is asked to leave full-screen mode.
        QTest::keyClick(&ui.window, Qt::Key_F);
        QQuickItem *full = nullptr;
        QTRY_VERIFY((full = ui.find("fullScreenPage")) && full->isVisible());
        QCOMPARE(fullScreenCalls(study.host), QList<bool>{true});
        ui.screenshot("study-full-screen");
        // Three seconds of clock must move the same engine on by at least 2500 ms. An engine made
        // anew for the full-screen page would fail the pointer comparison, and a stopped one the
        // position.
        const qint64 positionBefore = engine->position().count();
        study.clock.runFor(3s);
        QCOMPARE(controller->property("engine").value<QObject *>(), engine);
        QVERIFY(engine->position().count() >= positionBefore + 2500);
        QTest::keyClick(&ui.window, Qt::Key_F);
        QTRY_VERIFY(!ui.find("fullScreenPage"));
        // Both calls are recorded in order, so the window was asked to leave full-screen mode
        // exactly once.
        QCOMPARE(fullScreenCalls(study.host), (QList<bool>{true, false}));
        QVERIFY(controller->property("playing").toBool());

        // Escape leaves: the page closes, the playback is handed back, the list shows again.
        QSignalSpy leaving(controller, SIGNAL(closeRequested()));
        QTest::keyClick(&ui.window, Qt::Key_Escape);
        // Leaving takes virtual time before the page asks to be closed, and it must ask once, not
        // repeatedly.
        QVERIFY(study.clock.runUntil([&] { return leaving.size() == 1; }, 30s));
        QTRY_VERIFY(controller.isNull());
        QVERIFY(!ui.find("studyPage"));
        QTRY_VERIFY(ui.find("continueButton") && ui.find("continueButton")->isVisible());
    }

    // Checks positions and visibility as the page crosses its width limit, as the controls appear,
    // and as the playback rate is boosted. It works on one page, so the controls shown by an early
    // tap matter to the later steps.
    void layoutAndLayers()
    {
        Study study;
        ComponentHost ui;
        QQuickItem *page = ui.load(studySource, {{"services", QVariant::fromValue(&study.services)}}, {860, 700});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        study.clock.runFor(1s);

        // 860 is wide: the panel beside the stage; 859 puts it below.
        QQuickItem *panel = ui.find("studySidePanel");
        QQuickItem *card = ui.find("stageCard");
        QTRY_VERIFY(panel->x() > card->width());
        QCOMPARE(panel->y(), 0.0);
        // Only the page is narrowed, not the window, which is enough to cross the limit by a
        // single pixel.
        page->setWidth(859);
        QTRY_COMPARE(panel->x(), 0.0);
        QVERIFY(panel->y() >= card->height());
        QVERIFY(!ui.find("stageBackwardButton")->isVisible());
        page->setWidth(860);
        QTRY_VERIFY(panel->x() > card->width());

        // Hidden controls: the chip 14 from the top, the cue 22 from the bottom; shown: 64
        // and 92, with the shades, the bars and the skip buttons.
        QQuickItem *chip = ui.find("interactionChip");
        QQuickItem *cue = ui.find("stageCue");
        const qreal stageHeight = ui.find("playerStage")->height();
        // The distances are measured inside the stage, so they hold for whatever stage height the
        // layout gives. The cue is measured from the bottom, by its lower edge.
        QTRY_COMPARE(inStage(chip, ui).top(), 14.0);
        QCOMPARE(stageHeight - inStage(cue, ui).bottom(), 22.0);
        QVERIFY(!ui.find("stageTopBar")->isVisible());
        QVERIFY(!ui.find("stagePlayButton")->isVisible());
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("stageGestures"));
        // The chip moves down by 50 and the cue up by 70 to make room for the bars; the chip's
        // move is waited for, as it may take more than one frame.
        QTRY_COMPARE(inStage(chip, ui).top(), 64.0);
        QCOMPARE(stageHeight - inStage(cue, ui).bottom(), 92.0);
        for (const char *name : {"stageTopBar", "stagePlayButton", "stageBackwardButton", "stageForwardButton",
                                 "stageControlBar", "subtitleStatusChip"})
            QVERIFY2(ui.find(name)->isVisible(), name);
        QVERIFY(!ui.find("morePanel")->isVisible());
        QVERIFY(!ui.find("speedChip")->isVisible());

        // A long press in a side zone boosts: the speed chip; sliding right locks it.
        page->setSize({1280, 800});
        // The window is resized along with the page so that the press below lands inside it.
        ui.window.resize(1280, 800);
        QVERIFY(waitForFrame(ui.window));
        const QPoint zone = at(ui.find("stageGestures"), 0.25, 0.6);
        QTest::mousePress(&ui.window, Qt::LeftButton, {}, zone);
        // The long press is timed by real time, so running the virtual clock would not bring up
        // the chip.
        QVERIFY(QTest::qWaitFor([&] { return ui.find("speedChip")->isVisible(); }, 10000));
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 长按加速"));
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("study-1280-boosting");
        // Sliding 60 pixels to the right locks the rate, and the chip must therefore stay after
        // the release that follows.
        QTest::mouseMove(&ui.window, zone + QPoint(60, 0));
        QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, zone + QPoint(60, 0));
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 已锁定 · 点按恢复"));
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("study-1280-locked");
        QVERIFY(waitForFrame(ui.window));
        // A tap on the chip ends the lock, and the chip goes away once the normal rate is back.
        WindowProbe::click(&ui.window, ui.find("speedChip"));
        QVERIFY(study.clock.runUntil([&] { return !ui.find("speedChip")->isVisible(); }, 5s));

        // Narrow, paused with the controls shown: the panel below the stage, no skip buttons
        // at the edges, no lesson title above the bar.
        page->setSize({820, 700});
        ui.window.resize(820, 700);
        // Pausing through the control layer itself avoids another tap on the stage, which could
        // change whether the controls are shown.
        QMetaObject::invokeMethod(stageControls(page), "togglePlay");
        QVERIFY(study.clock.runUntil([&] { return !controller->property("playing").toBool(); }, 5s));
        QTRY_COMPARE(panel->x(), 0.0);
        QVERIFY(panel->y() >= card->height());
        QVERIFY(ui.find("stageControlBar")->isVisible());
        QVERIFY(!ui.find("stageForwardButton")->isVisible());
        QVERIFY(!ui.find("controlBarLessonTitle")->isVisible());
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("study-820-paused");
    }

    void refusalShowsTheErrorColumn_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("downloadUrl");
        // Backend text is data: its markup is shown, not applied.
        QTest::newRow("refused") << QStringLiteral("当前账号暂无该课节的<b>播放权限</b>") << QString();
        QTest::newRow("update required") << QStringLiteral("请升级到最新版本")
                                         << QStringLiteral("https://dl.test/app");
    }

    void refusalShowsTheErrorColumn()
    {
        QFETCH(QString, message);
        QFETCH(QString, downloadUrl);
        // An empty address marks the plain refusal, which must not offer an update button.
        const bool offersDownload = !downloadUrl.isEmpty();

        Study study;
        Json refusal = {{"success", false}, {"msg", toStdString(message)}};
        if (offersDownload) {
            refusal["code"] = "APP_UPDATE_REQUIRED";
            refusal["downloadUrl"] = toStdString(downloadUrl);
        }
        // The refusal answers playback requests until authorisePlayback() is called further down.
        study.script.respond(QStringLiteral("authPlayback"), [=](const Json &) { return refusal; });
        ComponentHost ui;
        QQuickItem *page = ui.load(studySource, {{"services", QVariant::fromValue(&study.services)}}, {1280, 800});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(controller);
        // The clock has not been run yet, so the request is still open and the page must show that
        // it is loading.
        QVERIFY(ui.find("stageBusy")->isVisible());
        QCOMPARE(shownText(ui.find("stageStatusText")), QStringLiteral("正在加载安全播放源"));
        QVERIFY(ui.find("stageBrandPicture")->isVisible());
        QVERIFY(study.clock.runUntil([&] { return !controller->property("errorText").toString().isEmpty(); }, 30s));

        QTRY_VERIFY(!ui.find("stageBusy")->isVisible());
        // The page may add text after the backend's message, so only the beginning is compared.
        QVERIFY(shownText(ui.find("stageStatusText")).startsWith(message));
        QCOMPARE(ui.find("stageStatusText")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(ui.find("stageRetryButton")->isVisible());
        QVERIFY(ui.find("stageDiagnosticsButton")->isVisible());
        // The update button appears for the refusal that carries an address and stays hidden for
        // the other; retry and diagnostics are offered for both.
        QCOMPARE(ui.find("stageUpdateButton")->isVisible(), offersDownload);
        if (offersDownload) {
            QVERIFY(waitForFrame(ui.window));
            ui.screenshot("study-error");
        }

        // Retry authorises again and, answered this time, plays.
        const int calls = study.authCalls();
        // The new answer has to be in place before the retry is pressed, as the press sends the
        // next request.
        study.authorisePlayback();
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("stageRetryButton"));
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        // Exactly one more request: a retry must not authorise twice.
        QCOMPARE(study.authCalls(), calls + 1);
        QTRY_VERIFY(!ui.find("stageStatusColumn")->isVisible());
    }

    // The summary shows where the opened lesson stands from the first frame on, while it
    // loads and after a refused authorisation, not only once it plays.
    void summaryShowsTheLessonFromTheStart_data()
    {
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("bar");
        QTest::newRow("unwatched") << QStringLiteral("L2") << false << QStringLiteral("0%") << 0.0;
        QTest::newRow("unwatched, refused") << QStringLiteral("L2") << true << QStringLiteral("0%") << 0.0;
        // 150000 of 300000 ms are watched, so the chip reads 50% and the bar stands at 0.5.
        QTest::newRow("half watched") << QStringLiteral("L3") << false << QStringLiteral("50%") << 0.5;
        QTest::newRow("finished") << QStringLiteral("L1") << false << QStringLiteral("已完成 100%") << 1.0;
    }

    void summaryShowsTheLessonFromTheStart()
    {
        QFETCH(QString, lessonId);
        QFETCH(bool, refused);
        QFETCH(QString, percent);
        QFETCH(double, bar);

        Json answer = catalogueAnswer();
        // The third lesson is added to a copy of the answer, and that has to happen before Study
        // is built, because its constructor applies the catalogue.
        answer["courses"][0]["lessons"].push_back(
            {{"id", "L3"}, {"title", "第3讲 微分"}, {"progress", {{"positionMs", 150000}, {"durationMs", 300000}}}});
        Study study(answer);
        if (refused)
            study.script.answer(QStringLiteral("authPlayback"), Json{{"success", false}, {"msg", "暂无播放权限"}});
        ComponentHost ui;
        QQuickItem *page = ui.load(studySourceAt(lessonId), {{"services", QVariant::fromValue(&study.services)}},
                                   {1280, 800});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        // Not ready yet: this proves that the values read next are shown before playback starts,
        // and not because of it.
        QVERIFY(controller && !controller->property("ready").toBool());
        QVERIFY(waitForFrame(ui.window));
        QCOMPARE(shownText(ui.find("summaryPercentChip")), percent);
        QCOMPARE(ui.find("summaryProgress")->property("value").toDouble(), bar);

        // A refused lesson does not become ready, so each case waits for its own end state before
        // the summary is read again.
        if (refused)
            QVERIFY(study.clock.runUntil([&] { return controller->property("hasError").toBool(); }, 30s));
        else
            QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        if (refused || lessonId != QLatin1String("L3")) // a played lesson moves on from its saved point
            QCOMPARE(shownText(ui.find("summaryPercentChip")), percent);
    }

    // The controls hide 4 s after the last interaction: a skip button counts, and a drag of
    // the position bar keeps them for as long as it is held, then ends in one seek to where
    // the thumb was let go.
    void controlsStayWhileUsed()
    {
        PlayingPage shown;
        QVERIFY(shown.open());
        Study &study = shown.study;
        ComponentHost &ui = shown.ui;
        FakeVideoEngine *engine = shown.engine;
        QQuickItem *bar = ui.find("stageControlBar");

        // Runs the clock to `ms` after `from`.
        const auto runTo = [&](qint64 from, qint64 ms) {
            // Time already spent since `from` is taken off. If a seek took 200 ms, running to 3900
            // moves the clock by the remaining 3700, so the limits are measured from the
            // interaction itself. The target must not lie in the past.
            study.clock.runFor(std::chrono::milliseconds(from + ms - study.clock.nowMs()));
        };

        WindowProbe::click(&ui.window, ui.find("stageGestures"));
        QTRY_VERIFY(bar->isVisible());
        // Three of the four seconds are used up before the skip. If the skip did not restart the
        // delay, the controls would be gone one second later.
        study.clock.runFor(3s);
        QVERIFY(waitForFrame(ui.window));
        const qint64 skipped = study.clock.nowMs();
        WindowProbe::click(&ui.window, ui.find("stageForwardButton"));
        QVERIFY(study.clock.runUntil([&] { return !shown.seeking(); }, 2s));
        // 3900 and 4100 enclose the 4 s limit with 100 ms on either side.
        runTo(skipped, 3900);
        QVERIFY(bar->isVisible());
        runTo(skipped, 4100);
        QVERIFY(!bar->isVisible());

        WindowProbe::click(&ui.window, ui.find("stageGestures"));
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(waitForFrame(ui.window));
        QQuickItem *slider = ui.find("positionBar");
        const qsizetype seeks = engine->seeks().size();
        // The press is placed on the thumb where it now stands, so the drag starts from there and
        // not with a jump to another place.
        const double startValue = slider->property("visualPosition").toDouble();
        QTest::mousePress(&ui.window, Qt::LeftButton, {}, at(slider, startValue, 0.5));
        for (const double share : {0.4, 0.5, 0.6})
            QTest::mouseMove(&ui.window, at(slider, share, 0.5));
        // Six seconds is longer than the hiding delay, so the bar can still be visible only
        // because it is being held.
        study.clock.runFor(6s);
        QVERIFY(bar->isVisible() && slider->isEnabled());
        QVERIFY(slider->property("pressed").toBool());
        // Dragging moves the thumb alone; a seek for each movement would send the engine through
        // every point on the way.
        QCOMPARE(engine->seeks().size(), seeks);
        // Read before the release, because afterwards the slider goes back to following the
        // playback.
        const double released = slider->property("position").toDouble();
        const qint64 releasedAt = study.clock.nowMs();
        QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, at(slider, 0.6, 0.5));
        QVERIFY(study.clock.runUntil([&] { return !shown.seeking(); }, 2s));
        QCOMPARE(engine->seeks().size(), seeks + 1);
        // The target is the share times the duration, within one second. In a five-minute lesson,
        // a thumb let go at 0.6 gives about 180000 ms.
        QVERIFY(std::abs(engine->seeks().last() - released * engine->duration().count()) < 1000);
        runTo(releasedAt, 3900);
        QVERIFY(bar->isVisible());
        runTo(releasedAt, 4100);
        QVERIFY(!bar->isVisible());
    }

    // The gestures on the stage, through its mouse area as a student makes them: a double tap
    // plays and pauses, a vertical drag sets the brightness on the left and the volume on the
    // right, a swipe of at least 280 pixels per second skips, and a long press in a side
    // zone boosts the rate, locking it when slid to the right.
    void stageGestures()
    {
        PlayingPage shown;
        QVERIFY(shown.open());
        Study &study = shown.study;
        ComponentHost &ui = shown.ui;
        FakeVideoEngine *engine = shown.engine;
        QQuickItem *area = ui.find("stageGestures");

        // Double taps pause and play again.
        for (const bool playing : {false, true}) {
            QTest::mouseClick(&ui.window, Qt::LeftButton, {}, at(area, 0.5, 0.5));
            QTest::mouseClick(&ui.window, Qt::LeftButton, {}, at(area, 0.5, 0.5));
            QVERIFY(study.clock.runUntil([&] { return shown.controller->property("playing").toBool() == playing; }, 5s));
        }

        // Vertical drags: 26 pixels up in two steps.
        for (const double x : {0.25, 0.75}) {
            QTest::mousePress(&ui.window, Qt::LeftButton, {}, at(area, x, 0.6));
            // The moves are given relative to the same point as the press, so the drag is exactly
            // vertical and cannot pass for a swipe.
            const QPoint start = at(area, x, 0.6);
            QTest::mouseMove(&ui.window, start - QPoint(0, 13));
            QTest::mouseMove(&ui.window, start - QPoint(0, 26));
            QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, start - QPoint(0, 26));
            QTRY_VERIFY(ui.find("gestureHintText") && ui.find("gestureHintText")->isVisible());
            QCOMPARE(shownText(ui.find("gestureHintText")), x < 0.5 ? QStringLiteral("亮度 110%") : QStringLiteral("音量 100%"));
            study.clock.runFor(1s);
        }

        // Swipes: 28 pixels in 100 ms skip forward, 27 do not, 28 leftwards skip back.
        const auto swipe = [&](int pixels) {
            const QPoint start = at(area, 0.5, 0.5);
            QTest::mousePress(&ui.window, Qt::LeftButton, {}, start);
            // The clock is moved between the mouse events because the speed is measured in virtual
            // time: 28 pixels in 0.1 s are 280 pixels per second, just enough, while 27 give 270
            // and fall short.
            study.clock.runFor(50ms);
            QTest::mouseMove(&ui.window, start + QPoint(pixels / 2, 0));
            study.clock.runFor(50ms);
            QTest::mouseMove(&ui.window, start + QPoint(pixels, 0));
            QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, start + QPoint(pixels, 0));
            // The second lets a seek begin before the wait for its end; without it the wait could
            // succeed before there was a seek at all.
            study.clock.runFor(1s);
            return study.clock.runUntil([&] { return !shown.seeking(); }, 5s);
        };
        qsizetype seeks = engine->seeks().size();
        QVERIFY(swipe(27));
        QCOMPARE(engine->seeks().size(), seeks);
        const qint64 before = engine->position().count();
        QVERIFY(swipe(28));
        QCOMPARE(engine->seeks().size(), seeks + 1);
        // The lesson plays on during the swipe, so the target may lie beyond 15 s after the
        // position read before it.
        QVERIFY(engine->seeks().last() >= before + 15000);
        QVERIFY(swipe(-28));
        QCOMPARE(engine->seeks().size(), seeks + 2);

        // A long press above the side zones does nothing; in the left zone it boosts.
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        QTest::mousePress(&ui.window, Qt::LeftButton, {}, at(area, 0.1, 0.05));
        // The wait outlasts the platform's long-press interval by 300 ms, so the missing chip
        // shows that the place was refused and not that the press was too short.
        QTest::qWait(hold + 300);
        QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, at(area, 0.1, 0.05));
        QVERIFY(!ui.find("speedChip")->isVisible());
        const QPoint zone = at(area, 0.1, 0.5);
        QTest::mousePress(&ui.window, Qt::LeftButton, {}, zone);
        // The same distance from the left edge as before, but at half the height, so only the
        // height decides between the two results.
        QVERIFY(QTest::qWaitFor([&] { return ui.find("speedChip")->isVisible(); }, hold + 5000));
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 长按加速"));
        QTest::mouseMove(&ui.window, zone + QPoint(60, 0));
        QTest::mouseRelease(&ui.window, Qt::LeftButton, {}, zone + QPoint(60, 0));
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 已锁定 · 点按恢复"));
    }

    // The "目录" tab: the course chips and the danmaku field are the list's first rows and
    // scroll away with it; a cover carries the play glyph, locked or not, and only a locked
    // lesson without a cover shows the lock.
    void lessonListScrollsWithItsToolsAndDrawsCovers()
    {
        QTemporaryDir media;
        QImage cover(148, 84, QImage::Format_RGB32);
        cover.fill(QColor(0x60, 0x80, 0xA0));
        QVERIFY(cover.save(media.filePath(QStringLiteral("cover.png"))));
        // The cover is fetched over a TLS connection, and the picture factory is given the test
        // authority's certificate file so that the connection is accepted.
        MediaFileServer server(media.path(), MediaFileServer::trustedTls());
        QVERIFY(server.start());
        PictureNetworkFactory pictures(TestPki::caFile());

        // Fourteen lessons are more than the 520 pixel high view can show, so the list has
        // something to scroll.
        CourseRecord course = player_fixture::course(14);
        for (LessonRecord &lesson : course.lessons)
            lesson.published = true;
        // This gives four cases by row: 0 is open without a cover, 1 is open with one, 2 is locked
        // with one and 3 is locked without.
        course.lessons[1].coverUrl = server.url(QStringLiteral("cover.png")).toString();
        course.lessons[2].coverUrl = course.lessons[1].coverUrl;
        course.lessons[2].published = false;
        course.lessons[3].published = false;
        Study study;
        // The order of these locals sets the order of their end: the window goes first, then the
        // session it shows, then the services the session uses.
        std::unique_ptr<StudySession> session = sessionOf(study, course);
        ComponentHost ui;
        // Set before the tab is loaded, so the engine's network access for the covers comes from
        // this factory.
        ui.engine.setNetworkAccessManagerFactory(&pictures);
        QVERIFY(ui.load("import Veltrano.Ui\nLessonListTab {}", {{"session", QVariant::fromValue<QObject *>(session.get())}},
                        {420, 520}));

        QQuickItem *list = ui.find("lessonList");
        QQuickItem *tools = ui.find("courseTools");
        QVERIFY(list && tools);
        // As the list's header the tools belong to the scrolled content; placed above the list,
        // they would stay in view.
        QCOMPARE(list->property("headerItem").value<QQuickItem *>(), tools);
        QVERIFY(ui.find("danmakuComposerField") && tools->isAncestorOf(ui.find("danmakuComposerField")));
        const qreal top = tools->mapToItem(list, QPointF(0, 0)).y();
        QVERIFY(top >= 0 && top < 20);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The lower edge of the tools lies above the top of the list, so they have left the view
        // completely.
        QTRY_VERIFY(tools->mapToItem(list, QPointF(0, tools->height())).y() < 0);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(tools->mapToItem(list, QPointF(0, 0)).y() >= 0 && tools->mapToItem(list, QPointF(0, 0)).y() <= top);

        const QString play = QStringLiteral("\ue039");
        const QString lock = QStringLiteral("\ue897");
        // The covers arrive over the network in real time, which is why these two rows get a
        // longer limit. A glyph hidden by its cover would give the hidden marker and fail.
        QTRY_COMPARE_WITH_TIMEOUT(coverGlyphOf(ui, 1), play, 10000); // over the cover once it shows
        QTRY_COMPARE_WITH_TIMEOUT(coverGlyphOf(ui, 2), play, 10000); // locked, with a cover
        QCOMPARE(coverGlyphOf(ui, 0), play);                          // no cover
        QCOMPARE(coverGlyphOf(ui, 3), lock);                          // locked, no cover
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("lesson-list-covers");
    }

    void lessonTitleAndCueAreShownLiterally()
    {
        // The cue mixes a tag, an entity and an image address: rendered as markup it would lose
        // characters, turn "&amp;" into a single sign and send a request for the picture.
        Study study(catalogueAnswer("<b>第1讲</b> 极限"), QStringLiteral("<u>重点</u>&amp;<img src=\"https://media.test/x.png\">"));
        ComponentHost ui;
        // Wide enough for the cue on one line.
        QQuickItem *page = ui.load(studySource, {{"services", QVariant::fromValue(&study.services)}}, {1600, 900});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        study.clock.runFor(1s);
        QTRY_COMPARE(shownText(ui.find("summaryLessonTitle")), QStringLiteral("<b>第1讲</b> 极限"));
        QVERIFY(showsLiterally(ui.find("summaryLessonTitle")));
        // The text comparison shows that the string arrived unchanged; the width check after it
        // shows that it is also drawn that way.
        QTRY_COMPARE(shownText(ui.find("stageCue")), study.cue);
        QVERIFY(showsLiterally(ui.find("stageCue")));
    }

    // A course id that is not in the catalogue must not start a session: the page has neither a
    // controller nor a stage, and its one way out is the back button.
    void unknownCourseOffersOnlyBack()
    {
        Study study;
        ComponentHost ui;
        QQuickItem *page = ui.load(unknownCourseSource, {{"services", QVariant::fromValue(&study.services)}},
                                   {960, 600});
        QVERIFY(page);
        QVERIFY(!controllerOf(page));
        QVERIFY(ui.find("studyUnavailable")->isVisible());
        QVERIFY(!ui.find("playerStage"));
        QSignalSpy closed(page, SIGNAL(closed()));
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("studyUnavailableBack"));
        // The click is handled within the call, so the signal can be counted at once without
        // waiting.
        QCOMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(StudyPageTest)
#include "tst_study_page.moc"
