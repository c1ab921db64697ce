/*
 * Drives the player controls of a study page, on the stage and in full screen, against a fake
 * engine and a fake device host. Time is virtual: a test moves the clock itself, which lets it
 * check limits to the millisecond without waiting. Study builds the page first and the two control
 * layers on top of it, and many tests must call ready() before they act. Scripted rows go through
 * perform, which turns short text commands into calls on one layer. The position bar tests need no
 * page: they pair the bar with a recording track and a clock of their own.
 */
#include "playback/player_fixture.h"
#include "playback/study_controls.h"

#include <QtTest>
#include <cmath>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using namespace player_fixture;

namespace {

// A study page's playback with its two control layers, playing lesson L1.
struct Study
{
    // The engine script has to be given here because the page opens at once, before the controls
    // exist. It lets a test choose engine behaviour such as refused rates.
    explicit Study(const FakeVideoEngine::Script &engine = {})
    {
        page.openOn(engine);
        controls = std::make_unique<StudyControls>(StudyControls::Dependencies{
            page.clock, *page.controller, page.policy, page.device});
    }

    bool ready() { return page.runUntilReady(); }
    // Picks a layer only; it does not enter full screen. Tests of timing and gestures can
    // therefore use the full-screen layer without opening a session.
    PlayerControls &layer(bool fullScreen)
    {
        return fullScreen ? *controls->fullScreenLayer() : *controls->stage();
    }
    FakeVideoEngine *engine() const { return page.current(); }
    // Filters the host's record down to the requests for the window, in order: true for entering,
    // false for leaving. One entry per request also reveals a request sent twice.
    QList<bool> fullScreenCalls() const
    {
        QList<bool> calls;
        for (const FakeDeviceHost::Call &call : page.host.callsOf(QStringLiteral("setFullscreen")))
            calls.append(call.arguments.value(QStringLiteral("enabled")).toBool());
        return calls;
    }
    void waitFor(milliseconds time) { page.clock.runFor(time); }
    // Play and pause take effect some time after the call, so scripts wait for the state instead
    // of assuming it. QVERIFY returns from the function it stands in, which is why this helper
    // returns void; after a failure the calling test still runs on.
    void waitForPlayState(bool playing)
    {
        QVERIFY(page.clock.runUntil([&] { return page.controller->playing() == playing; }, 5s));
    }

    // Declared before controls so that it is destroyed after them: the controls are built from the
    // page's clock, controller, policy and device.
    Page page;
    std::unique_ptr<StudyControls> controls;
};

// One step of a scripted interaction: a command and its argument.
void perform(Study &study, PlayerControls &layer, const QString &step)
{
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString command = parts.at(0);
    // A step without an argument gets 0, which suits the commands that ignore it. For "hold" and
    // "touch" the number is a switch: anything but 0 turns it on.
    const double value = parts.size() > 1 ? parts.at(1).toDouble() : 0;
    if (command == QLatin1String("tap"))
        layer.toggleControls();
    else if (command == QLatin1String("more"))
        layer.toggleMorePanel();
    else if (command == QLatin1String("pause") || command == QLatin1String("play")) {
        // Both words make the same toggle call and differ only in the state waited for. A script
        // must therefore use them in turn: "pause" on a paused player would start it, and the wait
        // would fail.
        layer.togglePlay();
        study.waitForPlayState(command == QLatin1String("play"));
    } else if (command == QLatin1String("wait"))
        study.waitFor(milliseconds(qint64(value)));
    else if (command == QLatin1String("key"))
        layer.handleKey(int(value));
    else if (command == QLatin1String("show"))
        layer.showWithoutPanel();
    else if (command == QLatin1String("hold"))
        layer.setHeldOpen(value != 0);
    else if (command == QLatin1String("touch"))
        layer.setPressHeld(value != 0);
    else if (command == QLatin1String("skip"))
        layer.stepForward();
    else if (command == QLatin1String("volume"))
        layer.verticalDrag(0.9, 1, -13);
    else if (command == QLatin1String("grab"))
        layer.positionBar()->press();
    else if (command == QLatin1String("drag"))
        layer.positionBar()->move(value);
    else if (command == QLatin1String("drop"))
        layer.positionBar()->release(value);
    else if (command == QLatin1String("press"))
        layer.pressBoost();
    else if (command == QLatin1String("slide"))
        layer.slideBoost(value);
    else if (command == QLatin1String("release"))
        layer.releaseBoost();
    else if (command == QLatin1String("chip"))
        layer.openSpeedMenu();
    else if (command == QLatin1String("switch")) {
        // Selecting a lesson is a coroutine, so it is started here with an empty continuation and
        // the clock is then run until it has taken effect.
        QCoro::connect(study.page.controller->selectLesson(1), study.page.controller.get(), [] {});
        // The index alone is not enough: the step ends only when the new lesson is ready too, so
        // that later checks see its engine. The 30 s are virtual time.
        QVERIFY(study.page.clock.runUntil([&] { return study.page.controller->lessonIndex() == 1
                                                        && study.page.controller->ready(); }, 30s));
    } else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    // Gives work that is already due a chance to run between two steps without adding time, so the
    // waits written in a script remain exact.
    study.waitFor(0ms);
}

// Records what a position bar passes on to its seek loop, with the virtual time of each call.
class RecordingTrack final : public PositionBarModel::Track
{
public:
    // Takes the current time as zero, so the recorded texts start at "@0" whatever the clock shows
    // at construction.
    explicit RecordingTrack(VirtualClock &clock) : m_clock(clock), m_start(clock.nowMs()) {}

    double playedPart() const override { return played; }
    qint64 durationMs() const override { return duration; }
    void beginDrag() override { calls.append(QStringLiteral("begin @%1").arg(now())); }
    void updateDrag(double f) override { calls.append(QStringLiteral("update %1 @%2").arg(f).arg(now())); }
    void endDrag(double f) override { calls.append(QStringLiteral("end %1 @%2").arg(f).arg(now())); }

    // What the bar reads from its track. Tests set these directly and must then call
    // trackChanged() on the bar, as a plain assignment notifies nobody.
    double played = 0;
    qint64 duration = 300'000;
    QStringList calls;

private:
    qint64 now() const { return m_clock.nowMs() - m_start; }
    VirtualClock &m_clock;
    qint64 m_start;
};

} // namespace

class TestPlayerControls : public QObject
{
    Q_OBJECT

private slots:
    void controlsShowAndHide_data();
    void controlsShowAndHide();
    void volumeAndBrightness_data();
    void volumeAndBrightness();
    void hintStaysFor850msAfterTheLastChange();
    void longPressBoost_data();
    void longPressBoost();
    void speedSheetAppliesOrKeepsTheRate();
    void flings_data();
    void flings();
    void keys_data();
    void keys();
    void positionBarPassesOnTheNewestValue_data();
    void positionBarPassesOnTheNewestValue();
    void positionBarHoldsTheReleasedValue_data();
    void positionBarHoldsTheReleasedValue();
    void positionBarTexts_data();
    void positionBarTexts();
    void fullScreen_data();
    void fullScreen();
    void fullScreenStartsFromTheStageAndKeepsTheEngine();
    void fullScreenLeavesWhenTheStudyPageGoes();
};

void TestPlayerControls::controlsShowAndHide_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("pinned");

    const QString space = QStringLiteral("key %1").arg(int(Qt::Key_Space));
    const QString right = QStringLiteral("key %1").arg(int(Qt::Key_Right));
    QTest::newRow("a tap shows them") << false << QStringList{"tap"} << true << false;
    // This row and the next enclose the limit: still visible at 3998 ms, gone at 4000 ms.
    QTest::newRow("shown until 4 s have passed") << false << QStringList{"tap", "wait 3998"} << true << false;
    QTest::newRow("hidden 4 s after while playing") << false << QStringList{"tap", "wait 4000"} << false << false;
    QTest::newRow("a second tap hides them") << false << QStringList{"tap", "tap"} << false << false;
    QTest::newRow("paused they stay") << false << QStringList{"pause", "tap", "wait 10000"} << true << false;
    // Time spent paused does not count. Ten seconds have passed when playback resumes, yet the
    // controls get a fresh 4 s and are gone only after those.
    QTest::newRow("resuming starts the time") << false << QStringList{"pause", "tap", "wait 10000", "play", "wait 4000"}
                                              << false << false;
    // The pause comes after 3 of the 4 s. If the running time were not stopped, the controls would
    // vanish 1 s into the pause.
    QTest::newRow("a pause stops the time") << false << QStringList{"tap", "wait 3000", "pause", "wait 5000"}
                                            << true << false;
    QTest::newRow("更多 pins them") << false << QStringList{"more", "wait 10000"} << true << true;
    QTest::newRow("closing the panel hides them later") << false << QStringList{"more", "more", "wait 4000"}
                                                        << false << false;
    QTest::newRow("a tap while pinned hides and unpins") << false << QStringList{"more", "tap"} << false << false;
    // The stage and the full-screen layer differ here: a key on hidden stage controls leaves them
    // hidden, while in full screen the same key brings them up. On visible controls a key restarts
    // the time in both.
    QTest::newRow("stage keys leave them alone") << false << QStringList{right} << false << false;
    QTest::newRow("a stage key restarts the time") << false << QStringList{"tap", "wait 3000", right, "wait 3998"}
                                                   << true << false;
    QTest::newRow("a skip restarts the time") << false << QStringList{"tap", "wait 3000", "skip", "wait 3998"}
                                              << true << false;
    QTest::newRow("and they hide 4 s after it") << false << QStringList{"tap", "wait 3000", "skip", "wait 4000"}
                                                << false << false;
    QTest::newRow("a volume drag restarts the time")
        << false << QStringList{"tap", "wait 3000", "volume", "wait 3998"} << true << false;
    // The 20 s spent holding the bar are far beyond the 4 s limit, and so is each wait between two
    // moves. The drag itself must hold the controls, not merely restart their time on every move.
    QTest::newRow("a held bar drag keeps them")
        << false << QStringList{"tap", "grab", "drag 0.4", "wait 10000", "drag 0.5", "wait 10000"} << true << false;
    QTest::newRow("its end restarts the time")
        << false << QStringList{"tap", "grab", "wait 10000", "drop 0.5", "wait 3998"} << true << false;
    QTest::newRow("and they hide 4 s after its end")
        << false << QStringList{"tap", "grab", "wait 10000", "drop 0.5", "wait 4000"} << false << false;
    // A finger resting on the video keeps the controls as a bar drag does, and the 4 s begin when
    // it lifts.
    QTest::newRow("a press held on the video keeps them")
        << false << QStringList{"tap", "touch 1", "wait 10000"} << true << false;
    QTest::newRow("they hide 4 s after the press ends")
        << false << QStringList{"tap", "touch 1", "wait 10000", "touch 0", "wait 4000"} << false << false;
    QTest::newRow("full screen: a key shows them") << true << QStringList{right, "wait 3998"} << true << false;
    QTest::newRow("full screen: and hides them 4 s after") << true << QStringList{right, "wait 4000"} << false << false;
    QTest::newRow("full screen: each key restarts the time")
        << true << QStringList{right, "wait 3000", right, "wait 3000"} << true << false;
    QTest::newRow("full screen: the panel keeps them") << true << QStringList{"more", space, "wait 10000"}
                                                       << true << true;
    // "show" takes the panel away, so the layer is no longer pinned. What keeps the controls for
    // the 10 s is the hold alone, hence visible but not pinned.
    QTest::newRow("full screen: an open input keeps them")
        << true << QStringList{"more", "show", "hold 1", "wait 10000"} << true << false;
    QTest::newRow("full screen: closing the input restarts the time")
        << true << QStringList{"show", "hold 1", "wait 10000", "hold 0", "wait 3998"} << true << false;
    QTest::newRow("full screen: and they hide 4 s after closing it")
        << true << QStringList{"show", "hold 1", "wait 10000", "hold 0", "wait 4000"} << false << false;
}

void TestPlayerControls::controlsShowAndHide()
{
    QFETCH(bool, fullScreen);
    QFETCH(QStringList, steps);
    QFETCH(bool, visible);
    QFETCH(bool, pinned);

    Study study;
    QVERIFY(study.ready());
    PlayerControls &layer = study.layer(fullScreen);
    for (const QString &step : steps)
        perform(study, layer, step);
    // The two states are checked separately because visible controls may or may not be pinned, and
    // hiding them must also clear the pin.
    QCOMPARE(layer.isVisible(), visible);
    QCOMPARE(layer.isPinned(), pinned);
}

void TestPlayerControls::volumeAndBrightness_data()
{
    QTest::addColumn<bool>("leftHalf");
    QTest::addColumn<double>("startVolume");
    QTest::addColumn<QList<double>>("drags"); // pixels downwards, one per update
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<GestureHint::Icon>("icon");
    QTest::addColumn<double>("darkVeil");
    QTest::addColumn<double>("lightVeil");

    using Icon = GestureHint::Icon;
    // One update moves the level by at most 0.08, so 0.98 would reach 1.06 and is cut to 1.0.
    QTest::newRow("26 px up from 0.98 gives full volume")
        << false << 0.98 << QList<double>{-26} << 1.0 << "音量 100%" << Icon::Volume << 0.0 << 0.0;
    QTest::newRow("a step under a pixel changes nothing")
        << false << 0.5 << QList<double>{-0.9} << 0.5 << "" << Icon::Volume << 0.0 << 0.0;
    // Downwards lowers the level. Each 26 px update is cut to 0.08, giving 0.5 - 0.08 - 0.08 =
    // 0.34.
    QTest::newRow("each update moves at most 0.08")
        << false << 0.5 << QList<double>{26, 26} << 0.34 << "音量 34%" << Icon::Volume << 0.0 << 0.0;
    QTest::newRow("silence shows the muted icon")
        << false << 0.05 << QList<double>{60} << 0.0 << "音量 0%" << Icon::VolumeOff << 0.0 << 0.0;
    // Ten updates of 0.08 would take 1.0 down to 0.2, so the lower bound is certain to be reached.
    // The next row does the same upwards: 1.8 is cut to 1.15.
    QTest::newRow("brightness stops at 0.45 with the darkest veil")
        << true << 1.0 << QList<double>(10, 300) << 0.45 << "亮度 45%" << Icon::Brightness << 0.46 << 0.0;
    QTest::newRow("brightness stops at 1.15 with the lightest veil")
        << true << 1.0 << QList<double>(10, -300) << 1.15 << "亮度 115%" << Icon::Brightness << 0.0 << 0.024;
    // A step below the limit is applied in full: 13 px take off 0.05. Levels under 1.0 darken the
    // picture through one veil, levels above it lighten it through the other, and the unused veil
    // stays at 0.
    QTest::newRow("a little darker, a thin veil")
        << true << 1.0 << QList<double>{13} << 0.95 << "亮度 95%" << Icon::Brightness << 0.04 << 0.0;
}

void TestPlayerControls::volumeAndBrightness()
{
    QFETCH(bool, leftHalf);
    QFETCH(double, startVolume);
    QFETCH(QList<double>, drags);
    QFETCH(double, level);
    QFETCH(QString, hint);
    QFETCH(GestureHint::Icon, icon);
    QFETCH(double, darkVeil);
    QFETCH(double, lightVeil);

    Study study;
    QVERIFY(study.ready());
    study.page.controller->setVolume(startVolume);
    PlayerControls &stage = *study.controls->stage();
    // The position within the width of 800 selects the setting: 100 lies in the left half and
    // changes brightness, 700 lies in the right half and changes volume.
    for (double dy : drags)
        stage.verticalDrag(leftHalf ? 100 : 700, 800, dy);

    const PictureSettings &picture = *study.controls->picture();
    if (leftHalf) {
        // Levels are sums of steps such as 0.08, which binary fractions cannot hold exactly, hence
        // a tolerance instead of an exact comparison.
        QVERIFY(qAbs(picture.brightness() - level) < 1e-9);
    } else {
        QVERIFY(qAbs(study.page.controller->volume() - level) < 1e-9);
        // The volume must reach the engine as well as the controller; one without the other would
        // show a level that is not heard.
        QVERIFY(qAbs(study.engine()->volume() - level) < 1e-9);
    }
    QCOMPARE(stage.hint()->text(), hint);
    // With no hint on screen the icon has no meaning, so it is compared only when a text is
    // expected.
    if (!hint.isEmpty())
        QCOMPARE(stage.hint()->icon(), icon);
    QVERIFY(qAbs(picture.darkVeilOpacity() - darkVeil) < 1e-9);
    QVERIFY(qAbs(picture.lightVeilOpacity() - lightVeil) < 1e-9);
}

void TestPlayerControls::hintStaysFor850msAfterTheLastChange()
{
    Study study;
    QVERIFY(study.ready());
    PlayerControls &stage = *study.controls->stage();
    stage.adjustVolume(-0.1);
    study.waitFor(800ms);
    // Comes 800 ms after the first change, 50 ms before that hint would end. The check 800 ms
    // later finds the new text only if this change restarted the time; 50 ms more complete its 850
    // ms.
    stage.adjustBrightness(0.1);
    study.waitFor(800ms);
    QCOMPARE(stage.hint()->text(), QStringLiteral("亮度 110%"));
    study.waitFor(50ms);
    QCOMPARE(stage.hint()->text(), QString());
}

void TestPlayerControls::longPressBoost_data()
{
    QTest::addColumn<double>("longPressRate");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("chip");

    QTest::newRow("a press boosts") << 2.0 << QStringList{"press"} << 2.0 << "2.0x 长按加速";
    QTest::newRow("releasing returns to 1.25x") << 2.0 << QStringList{"press", "release"} << 1.25 << "";
    // Locking makes the boost outlive the release. With the 52 px row below, the distance needed
    // lies above 52 and at most at 60.
    QTest::newRow("sliding 60 px right locks")
        << 2.0 << QStringList{"press", "slide 60", "release"} << 2.0 << "2.0x 已锁定 · 点按恢复";
    QTest::newRow("52 px is not enough") << 2.0 << QStringList{"press", "slide 52", "release"} << 1.25 << "";
    // The call that normally opens the speed sheet ends the boost here instead, which is why the
    // test also checks that the sheet stayed closed.
    QTest::newRow("the chip ends a locked boost")
        << 2.0 << QStringList{"press", "slide 60", "release", "chip"} << 1.25 << "";
    QTest::newRow("the chip does nothing while pressed") << 2.0 << QStringList{"press", "chip"} << 2.0
                                                         << "2.0x 长按加速";
    QTest::newRow("the policy's rate") << 3.0 << QStringList{"press"} << 3.0 << "3.0x 长按加速";
    // A locked boost must not carry over to the next lesson, but the rate chosen before it must:
    // the new lesson plays at 1.25, neither 2.0 nor 1.0.
    QTest::newRow("a lesson switch ends it at the rate from before")
        << 2.0 << QStringList{"press", "slide 60", "release", "switch"} << 1.25 << "";
}

void TestPlayerControls::longPressBoost()
{
    QFETCH(double, longPressRate);
    QFETCH(QStringList, steps);
    QFETCH(double, speed);
    QFETCH(QString, chip);

    Study study;
    QVERIFY(study.ready());
    // Has to precede the press, which is expected to run at the policy's current rate rather than
    // one fixed when the controls were built.
    study.page.policy.replace(study.page.policy.policy().withLongPressRate(longPressRate));
    PlayerControls &stage = *study.controls->stage();
    stage.chooseRate(1.25);
    // The boost must start from a rate that differs from the default 1.0. Otherwise a return to
    // the earlier rate could not be told from a plain reset.
    QVERIFY(study.page.clock.runUntil([&] { return study.engine()->playbackSpeed() == 1.25; }, 5s));
    for (const QString &step : steps)
        perform(study, stage, step);
    // Rate changes reach the engine with a delay; checking at once could still find the rate from
    // before the last step.
    study.waitFor(500ms);

    QCOMPARE(study.engine()->playbackSpeed(), speed);
    QCOMPARE(study.page.controller->rate()->value(), speed);
    QCOMPARE(study.controls->boost()->chipText(), chip);
    // The chip's text and the boosting state must agree: a text is shown exactly while a boost
    // runs, pressed or locked.
    QCOMPARE(study.controls->boost()->boosting(), !chip.isEmpty());
    QVERIFY(!stage.speedSheetOpen());
}

void TestPlayerControls::speedSheetAppliesOrKeepsTheRate()
{
    FakeVideoEngine::Script script;
    // Makes the fake engine turn down 2.5, so one test covers both a refused and an accepted rate.
    script.refusedRates = {2.5};
    Study study(script);
    QVERIFY(study.ready());
    PlayerControls &stage = *study.controls->stage();
    RateChoices &choices = *study.page.controller->rate()->choices();

    stage.openSpeedMenu();
    QVERIFY(stage.speedSheetOpen());
    stage.chooseRate(2.5);
    // The sheet closes on the choice itself, before the engine has answered. A refusal is
    // therefore reported through the hint, and the rate shown stays the old one.
    QVERIFY(!stage.speedSheetOpen());
    QVERIFY(study.page.clock.runUntil([&] { return !stage.hint()->text().isEmpty(); }, 5s));
    QCOMPARE(stage.hint()->text(), QStringLiteral("当前视频暂不支持该倍速"));
    QCOMPARE(stage.hint()->icon(), GestureHint::Icon::Warning);
    QCOMPARE(study.page.controller->rate()->label(), QStringLiteral("1.0x"));
    // Row 2 is 1.0x and row 4 further down is 1.5x. The tick must follow the rate in force, not
    // the one last tapped.
    QVERIFY(choices.data(choices.index(2), RateChoices::CheckedRole).toBool()); // 1.0x

    stage.openSpeedMenu();
    stage.chooseRate(1.5);
    QVERIFY(study.page.clock.runUntil([&] { return study.page.controller->rate()->label() == "1.5x"; }, 5s));
    QCOMPARE(study.engine()->playbackSpeed(), 1.5);
    QVERIFY(choices.data(choices.index(4), RateChoices::CheckedRole).toBool());

    // Dismissing the sheet changes nothing.
    stage.openSpeedMenu();
    stage.closeSpeedMenu();
    QVERIFY(!stage.speedSheetOpen());
    QCOMPARE(study.page.controller->rate()->label(), QStringLiteral("1.5x"));
}

void TestPlayerControls::flings_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<int>("jumpSeconds");
    QTest::addColumn<bool>("controlsShown");

    // Each layer has its own limit, 280 px/s on the stage and 320 px/s in full screen, tested from
    // both sides. A positive speed jumps forward 15 s, a negative one back, and only full screen
    // shows its controls.
    QTest::newRow("stage: 279 px/s is not a fling") << false << 279.0 << 0 << false;
    QTest::newRow("stage: 280 px/s to the right") << false << 280.0 << 15 << false;
    QTest::newRow("stage: 280 px/s to the left") << false << -280.0 << -15 << false;
    QTest::newRow("full screen: 319 px/s is not a fling") << true << 319.0 << 0 << false;
    QTest::newRow("full screen: 320 px/s shows the controls") << true << 320.0 << 15 << true;
    QTest::newRow("full screen: to the left") << true << -500.0 << -15 << true;
}

void TestPlayerControls::flings()
{
    QFETCH(bool, fullScreen);
    QFETCH(double, velocity);
    QFETCH(int, jumpSeconds);
    QFETCH(bool, controlsShown);

    Study study;
    QVERIFY(study.ready());
    // Gives a jump back of 15 s enough room, so that the start of the lesson does not cut it
    // short.
    study.waitFor(20s);
    FakeVideoEngine *engine = study.engine();
    const qsizetype seeks = engine->seeks().size();
    // Read right before the fling with no virtual time in between, so the expected target is
    // exact: before plus or minus 15000 ms.
    const qint64 before = engine->position().count();
    study.layer(fullScreen).fling(velocity);
    study.waitFor(1s);
    if (jumpSeconds == 0) {
        QCOMPARE(engine->seeks().size(), seeks);
    } else {
        // Exactly one seek is expected per fling, so a gesture handled twice would fail here even
        // if the position came out right.
        QCOMPARE(engine->seeks().size(), seeks + 1);
        QCOMPARE(engine->seeks().last(), before + jumpSeconds * 1000);
    }
    QCOMPARE(study.layer(fullScreen).isVisible(), controlsShown);
}

// The single outcome expected from a key. None stands for a key the layer does not take, for which
// handleKey returns false.
enum class KeyEffect { None, Pause, SeekBack, SeekForward, SubtitlesOff, Snapshot, DanmakuToggle, EnterFullScreen, LeaveFullScreen, RepeatStart, Shortcuts };

void TestPlayerControls::keys_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("effect");

    QTest::newRow("stage Space") << false << int(Qt::Key_Space) << int(KeyEffect::Pause);
    QTest::newRow("stage Left") << false << int(Qt::Key_Left) << int(KeyEffect::SeekBack);
    QTest::newRow("stage Right") << false << int(Qt::Key_Right) << int(KeyEffect::SeekForward);
    QTest::newRow("stage S") << false << int(Qt::Key_S) << int(KeyEffect::SubtitlesOff);
    QTest::newRow("stage B") << false << int(Qt::Key_B) << int(KeyEffect::Snapshot);
    QTest::newRow("stage F") << false << int(Qt::Key_F) << int(KeyEffect::EnterFullScreen);
    // Escape belongs to full screen only. The stage has to report it as not taken, so that
    // something else can still react to it.
    QTest::newRow("stage Escape") << false << int(Qt::Key_Escape) << int(KeyEffect::None);
    QTest::newRow("stage D") << false << int(Qt::Key_D) << int(KeyEffect::DanmakuToggle);
    QTest::newRow("stage R") << false << int(Qt::Key_R) << int(KeyEffect::RepeatStart);
    QTest::newRow("stage ?") << false << int(Qt::Key_Question) << int(KeyEffect::Shortcuts);
    QTest::newRow("full screen Space") << true << int(Qt::Key_Space) << int(KeyEffect::Pause);
    QTest::newRow("full screen Left") << true << int(Qt::Key_Left) << int(KeyEffect::SeekBack);
    QTest::newRow("full screen S") << true << int(Qt::Key_S) << int(KeyEffect::SubtitlesOff);
    QTest::newRow("full screen B") << true << int(Qt::Key_B) << int(KeyEffect::Snapshot);
    QTest::newRow("full screen D") << true << int(Qt::Key_D) << int(KeyEffect::DanmakuToggle);
    QTest::newRow("full screen F") << true << int(Qt::Key_F) << int(KeyEffect::LeaveFullScreen);
    QTest::newRow("full screen Escape") << true << int(Qt::Key_Escape) << int(KeyEffect::LeaveFullScreen);
    QTest::newRow("full screen R") << true << int(Qt::Key_R) << int(KeyEffect::RepeatStart);
    QTest::newRow("full screen ?") << true << int(Qt::Key_Question) << int(KeyEffect::Shortcuts);
    QTest::newRow("full screen X") << true << int(Qt::Key_X) << int(KeyEffect::None);
}

void TestPlayerControls::keys()
{
    QFETCH(bool, fullScreen);
    QFETCH(int, key);
    QFETCH(int, effect);

    Study study;
    QVERIFY(study.ready());
    study.waitFor(20s);
    FullScreenSession &session = *study.controls->fullScreen();
    if (fullScreen) {
        // The full-screen rows need a real session, unlike the timing tests, because F and Escape
        // must have something to leave.
        session.requestEnter();
        QVERIFY(study.page.clock.runUntil([&] { return session.isOpen(); }, 5s));
    }
    FakeVideoEngine *engine = study.engine();
    const qint64 before = engine->position().count();
    const qsizetype seeks = engine->seeks().size();
    // Counted after any entry into full screen, so that the request made during setup is not taken
    // for an effect of the key.
    const int fullScreenCalls = int(study.fullScreenCalls().size());
    // The spies watch only the layer that receives the key: the request has to come from that one.
    QSignalSpy snapshots(&study.layer(fullScreen), &PlayerControls::snapshotRequested);
    QSignalSpy danmakuToggles(&study.layer(fullScreen), &PlayerControls::danmakuToggleRequested);
    QSignalSpy shortcutSheets(&study.layer(fullScreen), &PlayerControls::shortcutsRequested);

    QCOMPARE(study.layer(fullScreen).handleKey(key), KeyEffect(effect) != KeyEffect::None);
    study.waitFor(1s);

    PlayerEngineController &player = *study.page.controller;
    // From here on every effect is checked for every key, not just the expected one. Space, for
    // instance, must pause and must also leave seeks, subtitles, signals and full screen
    // untouched.
    QCOMPARE(player.playing(), KeyEffect(effect) != KeyEffect::Pause);
    // The comparison adds 1 for the two seeking keys and 0 for the rest, which catches both a
    // missing and an extra seek.
    QCOMPARE(engine->seeks().size(), seeks + (effect == int(KeyEffect::SeekBack) || effect == int(KeyEffect::SeekForward)));
    if (KeyEffect(effect) == KeyEffect::SeekBack)
        QCOMPARE(engine->seeks().last(), before - 15000);
    if (KeyEffect(effect) == KeyEffect::SeekForward)
        QCOMPARE(engine->seeks().last(), before + 15000);
    // Subtitles start switched on, so S shows as off and each other key must leave them on.
    QCOMPARE(player.subtitles()->isOn(), KeyEffect(effect) != KeyEffect::SubtitlesOff);
    QCOMPARE(snapshots.size(), int(KeyEffect(effect) == KeyEffect::Snapshot));
    QCOMPARE(danmakuToggles.size(), int(KeyEffect(effect) == KeyEffect::DanmakuToggle));
    QCOMPARE(shortcutSheets.size(), int(KeyEffect(effect) == KeyEffect::Shortcuts));
    QCOMPARE(study.controls->repeat()->stage() == AbRepeat::Stage::Marked, KeyEffect(effect) == KeyEffect::RepeatStart);
    // Full screen is open if it was open and the key did not leave it, or if the key entered it. F
    // on the stage gives true, F in full screen gives false, and each adds one window request.
    const bool open = (fullScreen && KeyEffect(effect) != KeyEffect::LeaveFullScreen)
        || KeyEffect(effect) == KeyEffect::EnterFullScreen;
    QCOMPARE(session.isOpen(), open);
    QCOMPARE(study.fullScreenCalls().size(), fullScreenCalls + (KeyEffect(effect) == KeyEffect::EnterFullScreen
                                                             || KeyEffect(effect) == KeyEffect::LeaveFullScreen));
}

void TestPlayerControls::positionBarPassesOnTheNewestValue_data()
{
    QTest::addColumn<QStringList>("moves"); // "<ms> <value>", the last one may be "<ms> release <value>"
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<double>("shown");

    // The drag begins at the first move, but its value waits. Each move restarts the 130 ms, so
    // 0.1 and 0.2 are never passed on and 0.3 goes out at 100 + 130 = 230.
    QTest::newRow("close moves pass the newest 130 ms after the last")
        << QStringList{"0 0.1", "50 0.2", "100 0.3"}
        << QStringList{"begin @0", "update 0.3 @230"} << 0.3;
    // Moves every 100 ms keep putting off the 130 ms delay, so the longer limit takes over.
    // Counted from the move at 0 it ends at 420, when 0.5 is the newest value. The next span
    // starts with the move at 500 and ends at 920, passing 0.95.
    QTest::newRow("a steady drag passes a value at the latest every 420 ms")
        << QStringList{"0 0.1", "100 0.2", "200 0.3", "300 0.4", "400 0.5", "500 0.6", "600 0.7",
                       "700 0.8", "800 0.9", "900 0.95"}
        << QStringList{"begin @0", "update 0.5 @420", "update 0.95 @920"} << 0.95;
    // The 0.1 still waiting must not go out after the end, where it would pull playback back to a
    // position already left.
    QTest::newRow("releasing drops the held value and ends at the released one")
        << QStringList{"0 0.1", "50 release 0.6"} << QStringList{"begin @0", "end 0.6 @50"} << 0.6;
    QTest::newRow("a value that is not a number counts as 0")
        << QStringList{"0 nan"} << QStringList{"begin @0", "update 0 @130"} << 0.0;
    QTest::newRow("values beyond the bar are clamped")
        << QStringList{"0 1.7", "10 release -3"} << QStringList{"begin @0", "end 0 @10"} << 0.0;
}

void TestPlayerControls::positionBarPassesOnTheNewestValue()
{
    QFETCH(QStringList, moves);
    QFETCH(QStringList, calls);
    QFETCH(double, shown);

    VirtualClock clock;
    RecordingTrack track(clock);
    PositionBarModel bar(track, clock);
    qint64 at = 0;
    for (const QString &move : moves) {
        const QStringList parts = move.split(QLatin1Char(' '));
        // The times in a row count from its start, so the clock advances only by the difference to
        // the move before.
        clock.runFor(milliseconds(parts.at(0).toLongLong() - at));
        at = parts.at(0).toLongLong();
        if (parts.at(1) == QLatin1String("release"))
            bar.release(parts.at(2).toDouble());
        else
            bar.move(parts.at(1) == QLatin1String("nan") ? std::nan("") : parts.at(1).toDouble());
        // The bar shows a value at once, even while the track is still waiting for it; only what
        // is passed on is delayed.
        QCOMPARE(bar.value(), parts.last() == QLatin1String("nan") ? 0.0
                                                                  : std::clamp(parts.last().toDouble(), 0.0, 1.0));
    }
    // Past the longest delay, within the hold of a released value.
    clock.runFor(1s);
    QCOMPARE(track.calls, calls);
    QCOMPARE(bar.value(), shown);
}

void TestPlayerControls::positionBarHoldsTheReleasedValue_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QStringList>("playedParts"); // "<ms after release> <played part>"
    QTest::addColumn<QStringList>("shown");       // the bar's value after each

    // 5 minutes: a tolerance of 0.005.
    QTest::newRow("the old position does not pull the thumb back")
        << qint64(300'000) << QStringList{"100 0.2"} << QStringList{"0.5"};
    // 0.496 is 0.004 away from the released 0.5 and so within 0.005: the bar accepts the track
    // again. The jump to 0.6 shows that the hold is really over and not just satisfied for one
    // reading.
    QTest::newRow("within the tolerance the bar follows again")
        << qint64(300'000) << QStringList{"100 0.2", "200 0.496", "300 0.6"} << QStringList{"0.5", "0.496", "0.6"};
    // 0.494 is 0.006 away, just over the tolerance.
    QTest::newRow("just outside it still holds")
        << qint64(300'000) << QStringList{"100 0.494"} << QStringList{"0.5"};
    // The hold needs an end in case the track never gets near the released value. At 2999 ms the
    // bar still shows 0.5; at 3000 ms it gives up and returns to 0.2.
    QTest::newRow("for at most 3 s")
        << qint64(300'000) << QStringList{"100 0.2", "2999 0.2", "3000 0.2"} << QStringList{"0.5", "0.5", "0.2"};
    // 10 s: the widest tolerance, 0.04.
    QTest::newRow("a short lesson tolerates more")
        << qint64(10'000) << QStringList{"100 0.461"} << QStringList{"0.461"};
}

void TestPlayerControls::positionBarHoldsTheReleasedValue()
{
    QFETCH(qint64, duration);
    QFETCH(QStringList, playedParts);
    QFETCH(QStringList, shown);

    VirtualClock clock;
    RecordingTrack track(clock);
    track.duration = duration;
    track.played = 0.2;
    PositionBarModel bar(track, clock);
    // Puts the bar on 0.2 before the drag, so there is an old position it could wrongly fall back
    // to after the release.
    bar.trackChanged();
    bar.move(0.5);
    bar.release(0.5);
    qint64 at = 0;
    for (int i = 0; i < playedParts.size(); ++i) {
        const QStringList parts = playedParts.at(i).split(QLatin1Char(' '));
        clock.runFor(milliseconds(parts.at(0).toLongLong() - at));
        at = parts.at(0).toLongLong();
        // The played part has to be set before trackChanged(), which makes the bar read it.
        track.played = parts.at(1).toDouble();
        bar.trackChanged();
        QCOMPARE(bar.value(), shown.at(i).toDouble());
    }
}

void TestPlayerControls::positionBarTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("bubble");
    QTest::addColumn<double>("tolerance");

    // With no duration known the time is zero whatever the value, and the tolerance has a fixed
    // value of its own.
    QTest::newRow("no duration") << 0.5 << qint64(0) << "00:00" << 0.02;
    // Half of 300 s is 150 s, shown as 02:30; the hours appear only from a full hour on. The
    // tolerance of 0.005 amounts to 1.5 s of this lesson.
    QTest::newRow("under an hour") << 0.5 << qint64(300'000) << "02:30" << 0.005;
    QTest::newRow("an hour and more") << 0.5 << qint64(7'200'000) << "01:00:00" << 0.002;
    // 500,000,000 ms are 500,000 s, more than the format can hold with two digits for the hours,
    // so the time stops at 359,999 s. The tolerance is the same 0.002 as for two hours, its lower
    // bound.
    QTest::newRow("seconds clamped to 359999") << 1.0 << qint64(500'000'000) << "99:59:59" << 0.002;
    QTest::newRow("a short lesson") << 0.25 << qint64(20'000) << "00:05" << 0.04;
}

void TestPlayerControls::positionBarTexts()
{
    QFETCH(double, value);
    QFETCH(qint64, duration);
    QFETCH(QString, bubble);
    QFETCH(double, tolerance);
    QCOMPARE(PositionBarModel::timeAt(value, duration), bubble);
    QCOMPARE(PositionBarModel::holdTolerance(duration), tolerance);
}

void TestPlayerControls::fullScreen_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("nativeCalls");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("open");

    // "hold" keeps the window from answering, so the second request arrives while the first is
    // still pending and must be dropped. The session stays busy for as long as the full-screen
    // page is open.
    QTest::newRow("F twice quickly opens one page")
        << QStringList{"hold", "enter", "enter", "release"} << QList<bool>{true} << true << true;
    QTest::newRow("leaving always asks the window to leave full screen")
        << QStringList{"enter", "leave"} << QList<bool>{true, false} << false << false;
    // The page closes at once, but the session remains busy until the held answer arrives, which
    // keeps a new entry from overlapping with the leaving.
    QTest::newRow("busy until the window has answered")
        << QStringList{"enter", "hold", "leave"} << QList<bool>{true, false} << true << false;
    // The page opens even though the window refused; full screen then covers only what the page
    // itself can do.
    QTest::newRow("a refusal of the window is ignored")
        << QStringList{"fail", "enter"} << QList<bool>{true} << true << true;
    QTest::newRow("not before the lesson plays")
        << QStringList{"unready", "enter"} << QList<bool>{} << false << false;
    // The window has already been asked to go full screen when the page closes. Nothing may open
    // once it answers, and a second request must set the window back.
    QTest::newRow("the page closed while entering opens nothing")
        << QStringList{"hold", "enter", "close page", "release"} << QList<bool>{true, false} << false << false;
    QTest::newRow("open again after leaving")
        << QStringList{"enter", "leave", "enter"} << QList<bool>{true, false, true} << true << true;
}

void TestPlayerControls::fullScreen()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, nativeCalls);
    QFETCH(bool, busy);
    QFETCH(bool, open);

    Study study;
    // "unready" works only here, by skipping the wait; inside the loop no branch matches it and it
    // just lets 100 ms pass.
    if (!steps.contains(QStringLiteral("unready")))
        QVERIFY(study.ready());
    FullScreenSession &session = *study.controls->fullScreen();
    const QString method = QStringLiteral("setFullscreen");
    for (const QString &step : steps) {
        if (step == QLatin1String("hold"))
            study.page.host.hold(method);
        else if (step == QLatin1String("release"))
            study.page.host.release(method);
        else if (step == QLatin1String("fail"))
            study.page.host.fail(method, DeviceError::Kind::Other, QStringLiteral("no window"));
        else if (step == QLatin1String("enter"))
            study.controls->stage()->toggleFullScreen();
        else if (step == QLatin1String("leave"))
            study.controls->fullScreenLayer()->toggleFullScreen();
        else if (step == QLatin1String("close page"))
            study.page.controller->close();
        // Gives requests to the window time to run and be answered, so each step meets the settled
        // result of the one before. Only a held call stays open beyond it.
        study.waitFor(100ms);
    }
    QCOMPARE(study.fullScreenCalls(), nativeCalls);
    QCOMPARE(session.busy(), busy);
    QCOMPARE(session.isOpen(), open);
}

void TestPlayerControls::fullScreenStartsFromTheStageAndKeepsTheEngine()
{
    Study study;
    QVERIFY(study.ready());
    PlayerControls &stage = *study.controls->stage();
    PlayerControls &full = *study.controls->fullScreenLayer();
    // Opens the panel before entering, to check that the full-screen layer takes over the visible
    // and pinned state of the stage.
    stage.toggleMorePanel();
    // A QPointer turns null if its object is destroyed, so the comparison after leaving can tell a
    // surviving engine from a replaced one.
    QPointer<VideoEngine> engine = study.page.controller->engine();
    const qint64 before = engine->position().count();

    stage.handleKey(Qt::Key_F);
    study.waitFor(100ms);
    QVERIFY(study.controls->fullScreen()->isOpen());
    QVERIFY(full.isVisible());
    QVERIFY(full.isPinned());
    // The layer took over the pin, and pinned controls do not time out. Closing the panel first is
    // what lets the 5 s below hide them.
    full.toggleMorePanel();
    full.adjustVolume(-0.5);
    // Long enough for both limits, 4 s for the controls and 850 ms for the hint, and also the
    // playing time checked after leaving.
    study.waitFor(5s);
    QVERIFY(!full.isVisible());
    QCOMPARE(full.hint()->text(), QString());

    // Raises a fresh hint right before leaving. Only 100 ms pass afterwards, well short of 850, so
    // an empty text can come only from the page closing.
    full.adjustBrightness(0.1);
    full.handleKey(Qt::Key_Escape);
    study.waitFor(100ms);
    QVERIFY(!study.controls->fullScreen()->isOpen());
    QCOMPARE(full.hint()->text(), QString()); // gone with its page
    QCOMPARE(study.page.controller->engine(), engine.data());
    // Playback must have gone on through entering and leaving: at normal speed the 5 s spent in
    // full screen alone move the position by 5000 ms.
    QVERIFY(engine->position().count() >= before + 5000);
    QVERIFY(study.page.controller->playing());
    // The settings changed in full screen are the page's.
    QCOMPARE(study.page.controller->volume(), 0.5);
    QVERIFY(qAbs(study.controls->picture()->brightness() - 1.1) < 1e-9);
}

void TestPlayerControls::fullScreenLeavesWhenTheStudyPageGoes()
{
    Study study;
    QVERIFY(study.ready());
    study.controls->stage()->toggleFullScreen();
    study.waitFor(100ms);
    QVERIFY(study.controls->fullScreen()->isOpen());
    // Destroys the controls while full screen is open but keeps the page and its host alive, so
    // the request sent on the way out can still be counted. Without that second request the window
    // would stay full screen with nothing left to close it.
    study.controls.reset();
    study.waitFor(100ms);
    QCOMPARE(study.fullScreenCalls(), (QList<bool>{true, false}));
}

// Runs without a GUI application, as nothing here opens a window. The include below is needed
// because the class with Q_OBJECT is defined in this source file, so its moc code has to be
// compiled along with it.
QTEST_GUILESS_MAIN(TestPlayerControls)
#include "tst_player_controls.moc"
