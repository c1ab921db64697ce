#include "backend/sign_in_fixture.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/dialog_service.h"
#include "interactions/danmaku_preference.h"
#include "playback/player_fixture.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/session_gate.h"
#include "screens/study_pages.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QFontMetricsF>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

using namespace std::chrono_literals;

namespace {

using player_fixture::FakeServices;

// One course of two lessons, the first one completed.
Json catalogueAnswer(const std::string &firstTitle = "第1讲 极限与连续")
{
    Json first = {{"id", "L1"},
                  {"title", firstTitle},
                  {"asset", {{"subtitleUrl", "https://media.test/L1/zh.vtt"}}},
                  {"progress", {{"completed", true}, {"positionMs", 0}, {"durationMs", 300000}}}};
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
        catalogue.applyCatalogue(catalogueAnswer);
        completion.setCatalogueSink([this](const Json &answer) { catalogue.applyCatalogue(answer); });
        Json signInAnswer = SignInFixture::successAnswer();
        signInAnswer["courses"] = catalogueAnswer["courses"];
        script.answer(QStringLiteral("loginAppAccount"), signInAnswer);
        cue = cueText;
        pages.setEngineFactory([this](const QUrl &url) {
            return std::unique_ptr<VideoEngine>(
                std::make_unique<FakeVideoEngine>(url, FakeVideoEngine::Script{}, clock));
        });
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
        SignInForm *form = gate.signInForm();
        if (!form)
            return false;
        form->setPhone(QStringLiteral("13800001234"));
        form->setPassword(QStringLiteral("pw"));
        form->setAgreed(true);
        form->setRemember(false);
        QCoro::connect(form->signIn(), form, [] {});
        return clock.runUntil([this] { return gate.signedIn(); }, 30s);
    }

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

const QByteArray unknownCourseSource = R"QML(
import QtQuick
import Veltrano.Ui
StudyPage {
    courseId: "missing"
}
)QML";

QString shownText(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Waits until the window has drawn its current state, so that layouts changed by the last
// property change have placed their items where a click lands.
bool waitForFrame(QQuickWindow &window)
{
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(2000);
}

QObject *controllerOf(const QQuickItem *page)
{
    return page ? page->property("controller").value<QObject *>() : nullptr;
}

// The item shows its text as plain characters, markup included: as wide as those characters
// in its font, where styled text would drop the tags (and fetch an image's address).
bool showsLiterally(const QQuickItem *item)
{
    if (!item || item->property("textFormat").toInt() != Qt::PlainText)
        return false;
    const QString text = item->property("text").toString();
    const qreal literalWidth = QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(text);
    return item->property("contentWidth").toReal() >= 0.9 * literalWidth;
}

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
    const QQuickItem *stage = ui.find("playerStage");
    return QRectF(item->mapToItem(stage, QPointF(0, 0)), item->size());
}

} // namespace

class StudyPageTest : public QObject
{
    Q_OBJECT

private slots:
    void courseListOpensTheStudyPageAndBackReturns()
    {
        Study study;
        ComponentHost ui;
        QVERIFY(ui.load(sessionGateSource, {{"appServices", QVariant::fromValue(&study.services)}}, {1000, 640}));
        QTRY_VERIFY(ui.find("signInButton"));
        QVERIFY(study.signIn());

        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = ui.find("continueCard")) && card->isVisible());
        QCOMPARE(shownText(ui.find("courseProgressText")), QStringLiteral("学习进度 50%"));

        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("continueButton"));
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = ui.find("studyPage")));
        QPointer<QObject> controller = controllerOf(page);
        QVERIFY(controller);
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        study.clock.runFor(2s);
        QTRY_VERIFY(!ui.find("portalShell")->isVisible());

        // A tap on the picture shows the controls.
        QVERIFY(!ui.find("stageControlBar")->isVisible());
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("stageGestures"));
        QTRY_VERIFY(ui.find("stageControlBar")->isVisible());
        QCOMPARE(shownText(ui.find("controlBarLessonTitle")), QStringLiteral("第1讲 极限与连续"));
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
        QVERIFY(study.clock.runUntil([&] { return shownText(ui.find("rateChip")) == "1.5x"; }, 5s));
        auto *engine = qobject_cast<FakeVideoEngine *>(controller->property("engine").value<QObject *>());
        QVERIFY(engine);
        QCOMPARE(engine->playbackSpeed(), 1.5);
        QTRY_VERIFY(!ui.find("speedSheet")->isVisible());

        // The keys are the page's again. Right skips forward by the current policy's step,
        // which the buttons name.
        QVERIFY(!ui.find("speedSheet")->isAncestorOf(ui.window.activeFocusItem()));
        const qsizetype seeks = engine->seeks().size();
        QTest::keyClick(&ui.window, Qt::Key_Right);
        QVERIFY(study.clock.runUntil([&] { return engine->seeks().size() > seeks; }, 5s));
        QVERIFY(engine->seeks().last() >= 15000);
        QCOMPARE(shownText(ui.find("stageForwardButton")), QStringLiteral("+15s"));
        study.policy.replace(study.policy.policy().withSeekStepSeconds(10));
        QCOMPARE(shownText(ui.find("stageBackwardButton")), QStringLiteral("-10s"));
        QCOMPARE(shownText(ui.find("stageForwardButton")), QStringLiteral("+10s"));
        QObject *seek = controller->property("seek").value<QObject *>();
        QVERIFY(study.clock.runUntil([&] { return !seek->property("seeking").toBool(); }, 5s));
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
        const qint64 positionBefore = engine->position().count();
        study.clock.runFor(3s);
        QCOMPARE(controller->property("engine").value<QObject *>(), engine);
        QVERIFY(engine->position().count() >= positionBefore + 2500);
        QTest::keyClick(&ui.window, Qt::Key_F);
        QTRY_VERIFY(!ui.find("fullScreenPage"));
        QCOMPARE(fullScreenCalls(study.host), (QList<bool>{true, false}));
        QVERIFY(controller->property("playing").toBool());

        // Escape leaves: the page closes, the playback is handed back, the list shows again.
        QSignalSpy leaving(controller, SIGNAL(closeRequested()));
        QTest::keyClick(&ui.window, Qt::Key_Escape);
        QVERIFY(study.clock.runUntil([&] { return leaving.size() == 1; }, 30s));
        QTRY_VERIFY(controller.isNull());
        QVERIFY(!ui.find("studyPage"));
        QTRY_VERIFY(ui.find("continueButton") && ui.find("continueButton")->isVisible());
    }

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
        QTRY_COMPARE(inStage(chip, ui).top(), 14.0);
        QCOMPARE(stageHeight - inStage(cue, ui).bottom(), 22.0);
        QVERIFY(!ui.find("stageTopBar")->isVisible());
        QVERIFY(!ui.find("stagePlayButton")->isVisible());
        QMetaObject::invokeMethod(stageControls(page), "toggleControls");
        QTRY_COMPARE(inStage(chip, ui).top(), 64.0);
        QCOMPARE(stageHeight - inStage(cue, ui).bottom(), 92.0);
        for (const char *name : {"stageTopBar", "stagePlayButton", "stageBackwardButton", "stageForwardButton",
                                 "stageControlBar", "subtitleStatusChip"})
            QVERIFY2(ui.find(name)->isVisible(), name);
        QVERIFY(!ui.find("morePanel")->isVisible());
        QVERIFY(!ui.find("speedChip")->isVisible());

        // A long press boosts: the speed chip; sliding right locks it.
        QObject *controls = stageControls(page);
        QMetaObject::invokeMethod(controls, "pressBoost");
        QVERIFY(study.clock.runUntil([&] { return ui.find("speedChip")->isVisible(); }, 5s));
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 长按加速"));
        page->setSize({1280, 800});
        ui.window.resize(1280, 800);
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("study-1280-boosting");
        QMetaObject::invokeMethod(controls, "slideBoost", Q_ARG(double, 60));
        QMetaObject::invokeMethod(controls, "releaseBoost");
        QCOMPARE(shownText(ui.find("speedChip")), QStringLiteral("2.0x 已锁定 · 点按恢复"));
        QVERIFY(waitForFrame(ui.window));
        ui.screenshot("study-1280-locked");
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("speedChip"));
        QVERIFY(study.clock.runUntil([&] { return !ui.find("speedChip")->isVisible(); }, 5s));

        // Narrow, paused with the controls shown.
        page->setSize({820, 700});
        ui.window.resize(820, 700);
        QMetaObject::invokeMethod(controls, "togglePlay");
        QVERIFY(study.clock.runUntil([&] { return !controller->property("playing").toBool(); }, 5s));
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
        const bool offersDownload = !downloadUrl.isEmpty();

        Study study;
        Json refusal = {{"success", false}, {"msg", toStdString(message)}};
        if (offersDownload) {
            refusal["code"] = "APP_UPDATE_REQUIRED";
            refusal["downloadUrl"] = toStdString(downloadUrl);
        }
        study.script.respond(QStringLiteral("authPlayback"), [=](const Json &) { return refusal; });
        ComponentHost ui;
        QQuickItem *page = ui.load(studySource, {{"services", QVariant::fromValue(&study.services)}}, {1280, 800});
        QVERIFY(page);
        QObject *controller = controllerOf(page);
        QVERIFY(controller);
        QVERIFY(ui.find("stageBusy")->isVisible());
        QCOMPARE(shownText(ui.find("stageStatusText")), QStringLiteral("正在加载安全播放源"));
        QVERIFY(ui.find("stageBrandPicture")->isVisible());
        QVERIFY(study.clock.runUntil([&] { return !controller->property("errorText").toString().isEmpty(); }, 30s));

        QTRY_VERIFY(!ui.find("stageBusy")->isVisible());
        QVERIFY(shownText(ui.find("stageStatusText")).startsWith(message));
        QCOMPARE(ui.find("stageStatusText")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(ui.find("stageRetryButton")->isVisible());
        QVERIFY(ui.find("stageDiagnosticsButton")->isVisible());
        QCOMPARE(ui.find("stageUpdateButton")->isVisible(), offersDownload);
        if (offersDownload) {
            QVERIFY(waitForFrame(ui.window));
            ui.screenshot("study-error");
        }

        // Retry authorises again and, answered this time, plays.
        const int calls = study.authCalls();
        study.authorisePlayback();
        QVERIFY(waitForFrame(ui.window));
        WindowProbe::click(&ui.window, ui.find("stageRetryButton"));
        QVERIFY(study.clock.runUntil([&] { return controller->property("ready").toBool(); }, 30s));
        QCOMPARE(study.authCalls(), calls + 1);
        QTRY_VERIFY(!ui.find("stageStatusColumn")->isVisible());
    }

    void lessonTitleAndCueAreShownLiterally()
    {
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
        QTRY_COMPARE(shownText(ui.find("stageCue")), study.cue);
        QVERIFY(showsLiterally(ui.find("stageCue")));
    }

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
        QCOMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(StudyPageTest)
#include "tst_study_page.moc"
