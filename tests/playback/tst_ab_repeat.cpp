/*
 * Drives the A-B repeat of a study page through key presses, skips, seeks and a change of lesson,
 * then checks its stage, chip text, notices, jumps and the watched time reported. Study joins a
 * page on fakes with real StudyControls, and perform() turns one text step into an action on them.
 * The tests first play to 10 s, so that A falls on a known place. Playback moves as the tests run
 * the virtual clock, so a step that starts a task also needs clock time to show its effect.
 */
#include "playback/player_fixture.h"
#include "playback/study_controls.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using namespace player_fixture;

namespace {

// A study page playing lesson L1 (five minutes) with its controls.
struct Study
{
    Study()
    {
        // Must come first: open() creates page.controller, which the next statement dereferences
        // for the controls.
        page.open(course());
        controls = std::make_unique<StudyControls>(StudyControls::Dependencies{
            page.clock, *page.controller, page.policy, page.device});
    }

    AbRepeat &repeat() { return *controls->repeat(); }
    // Needs a loaded engine, so call it after runUntilReady() has succeeded. The engine is asked
    // anew on every call, because the controller may hold another one after a change of lesson.
    qint64 positionMs() const { return page.current()->position().count(); }

    // Declared before the controls so that it is destroyed after them; they hold on to the page's
    // clock, controller, policy and device.
    Page page;
    std::unique_ptr<StudyControls> controls;
};

// Carries out one step of the form "word argument". The argument is milliseconds for wait and the
// target position for seek, but a signed number of steps for skip. Seeks and skips are started
// without waiting for their end; an unknown word fails the test.
void perform(Study &study, const QString &step)
{
    const QString argument = step.section(QLatin1Char(' '), 1);
    if (step == QLatin1String("R"))
        QVERIFY(study.controls->stage()->handleKey(Qt::Key_R));
    else if (step.startsWith(QLatin1String("wait ")))
        study.page.clock.runFor(milliseconds(argument.toInt()));
    else if (step.startsWith(QLatin1String("skip ")))
        QCoro::connect(study.page.controller->seek()->stepBy(argument.toInt()), study.page.controller.get(), [] {});
    else if (step.startsWith(QLatin1String("seek ")))
        QCoro::connect(study.page.controller->seek()->seekTo(milliseconds(argument.toInt()), true, false),
                       study.page.controller.get(), [] {});
    else if (step == QLatin1String("switch")) {
        // The index counts from zero, so 1 is lesson L2, which course() leaves published, unlike
        // L3. Waiting for the index as well as ready() keeps the lesson being left from meeting
        // the condition.
        QCoro::connect(study.page.controller->selectLesson(1), study.page.controller.get(), [] {});
        QVERIFY(study.page.clock.runUntil([&] { return study.page.controller->lessonIndex() == 1
                                                        && study.page.controller->ready(); }, 30s));
    } else
        QFAIL(qPrintable(step));
    // Adds no virtual time; it lets work due at this very moment run before the next step or
    // check.
    study.page.clock.runFor(0ms);
}

} // namespace

class AbRepeatTest : public QObject
{
    Q_OBJECT

private slots:
    void stepsAndClears_data();
    void stepsAndClears();
    void loopsBetweenAAndB();
    void repeatedPlayingCountsAsPlayedOnce();
};

// Each row starts just past 10 s. A step list that waits 8000 ms between two presses of R
// therefore gives A at 00:10 and B at 00:18.
void AbRepeatTest::stepsAndClears_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("notices");

    const QStringList loop{"R", "wait 8000", "R"};
    QTest::newRow("A marked") << QStringList{"R"} << int(AbRepeat::Stage::Marked) << "设 B 点"
                              << QStringList{"复读起点 00:10"};
    QTest::newRow("B marked") << loop << int(AbRepeat::Stage::Looping) << "复读 00:10-00:18"
                              << QStringList{"复读起点 00:10", "复读 00:10-00:18"};
    QTest::newRow("a third press clears") << loop + QStringList{"R"} << int(AbRepeat::Stage::Off) << "A-B 复读"
                                          << QStringList{"复读起点 00:10", "复读 00:10-00:18", "已取消复读"};
    // B would lie at 10.6 s, under a second after A, so the press is answered with a notice while
    // A stays marked.
    QTest::newRow("B too close to A") << QStringList{"R", "wait 600", "R"} << int(AbRepeat::Stage::Marked)
                                      << "设 B 点" << QStringList{"复读起点 00:10", "复读终点需在起点 1 秒之后"};
    QTest::newRow("a seek inside keeps it") << loop + QStringList{"wait 1000", "seek 16000"}
                                            << int(AbRepeat::Stage::Looping) << "复读 00:10-00:18"
                                            << QStringList{"复读起点 00:10", "复读 00:10-00:18"};
    // Marking B has jumped back to A, so the skip starts near 11 s, not 19 s, and one step back
    // has to pass 10 s.
    QTest::newRow("a skip back before A clears it")
        << loop + QStringList{"wait 1000", "skip -1"} << int(AbRepeat::Stage::Off) << "A-B 复读"
        << QStringList{"复读起点 00:10", "复读 00:10-00:18", "已取消复读"};
    // From near 11 s a single step has to cross 18 s, so this row relies on a skip step of more
    // than 7 s.
    QTest::newRow("a skip beyond B clears it")
        << loop + QStringList{"wait 1000", "skip 1"} << int(AbRepeat::Stage::Off) << "A-B 复读"
        << QStringList{"复读起点 00:10", "复读 00:10-00:18", "已取消复读"};
    // Unlike a seek out of the loop, a change of lesson clears the repeat without a cancelling
    // notice.
    QTest::newRow("another lesson clears it") << loop + QStringList{"switch"} << int(AbRepeat::Stage::Off)
                                              << "A-B 复读" << QStringList{"复读起点 00:10", "复读 00:10-00:18"};
}

// R marks A, then B, then clears; a seek outside A..B and another lesson clear it too, and
// each change is told in the hint over the video.
void AbRepeatTest::stepsAndClears()
{
    QFETCH(QStringList, steps);
    QFETCH(int, stage);
    QFETCH(QString, chip);
    QFETCH(QStringList, notices);

    Study study;
    QVERIFY(study.page.runUntilReady());
    QVERIFY(study.page.clock.runUntil([&] { return study.positionMs() >= 10000; }, 20s));
    QSignalSpy told(&study.repeat(), &AbRepeat::notice);
    QStringList hints;
    // The hint also signals when its text goes away. Empty texts are left out so that the list can
    // be compared with the notices one for one, order included.
    connect(study.controls->stage()->hint(), &GestureHint::changed, this, [&] {
        if (!study.controls->stage()->hint()->text().isEmpty())
            hints.append(study.controls->stage()->hint()->text());
    });

    for (const QString &step : steps)
        perform(study, step);

    QCOMPARE(int(study.repeat().stage()), stage);
    QCOMPARE(study.repeat().chipText(), chip);
    QStringList texts;
    for (const QList<QVariant> &signal : std::as_const(told))
        texts.append(signal.first().toString());
    QCOMPARE(texts, notices);
    QCOMPARE(hints, notices);
}

// Once B is marked the lesson goes back to A at once and each time it reaches B, playing
// on from A, through the seek loop.
void AbRepeatTest::loopsBetweenAAndB()
{
    Study study;
    QVERIFY(study.page.runUntilReady());
    QVERIFY(study.page.clock.runUntil([&] { return study.positionMs() >= 10000; }, 20s));
    perform(study, "R");
    perform(study, "wait 8000");
    perform(study, "R");
    const qint64 a = study.repeat().start()->count();
    const qint64 b = study.repeat().end()->count();

    // The extremes start at the opposite ends, so the first settled sample replaces them.
    // Positions during a seek are not sampled.
    qint64 lowest = b;
    qint64 highest = a;
    for (int i = 0; i < 100; ++i) { // 25 s, three rounds
        study.page.clock.runFor(250ms);
        if (!study.page.controller->seek()->seeking()) {
            lowest = std::min(lowest, study.positionMs());
            highest = std::max(highest, study.positionMs());
        }
    }
    // One jump comes from marking B, and three from reaching it after about 8, 16 and 24 s of the
    // 25 s.
    QCOMPARE(study.page.current()->seeks().count(a), 4);
    QVERIFY(lowest >= a);
    // B may be overrun a little before the jump back: with B at 18000 ms, samples must stay under
    // 18500.
    QVERIFY2(highest < b + 500, qPrintable(QString::number(highest)));
    QVERIFY(study.page.controller->playing());
}

// Looping adds no watched time of its own: the reports of a minute of repeating hold at
// most the minute, and lose no more than the jumps take.
void AbRepeatTest::repeatedPlayingCountsAsPlayedOnce()
{
    Study study;
    QVERIFY(study.page.runUntilReady());
    const qint64 startedMs = study.page.clock.nowMs();
    QVERIFY(study.page.clock.runUntil([&] { return study.positionMs() >= 10000; }, 20s));
    perform(study, "R");
    perform(study, "wait 5000");
    perform(study, "R");
    study.page.clock.runFor(60s);
    const int jumps = int(study.page.current()->seeks().count(study.repeat().start()->count()));
    // Ends the running stretch so that its time is reported too. The second of clock time lets the
    // task finish, and is taken off again in playedMs.
    QCoro::connect(study.page.controller->pauseAndRecord(), study.page.controller.get(), [] {});
    study.page.clock.runFor(1s);
    const qint64 playedMs = study.page.clock.nowMs() - 1000 - startedMs;

    qint64 watched = 0;
    for (const Json &record : std::as_const(study.page.submitted))
        watched += record["watchDeltaMs"].get<qint64>();
    QVERIFY2(watched <= playedMs, qPrintable(QStringLiteral("%1 > %2").arg(watched).arg(playedMs)));
    // Each jump may cost up to a second. With about 75 s played and 12 jumps, at least 63 s must
    // be reported.
    QVERIFY2(watched >= playedMs - jumps * 1000, qPrintable(QStringLiteral("%1 of %2").arg(watched).arg(playedMs)));
    // Without enough jumps the two bounds above would hold for plain playing and say nothing about
    // repeating.
    QVERIFY(jumps >= 10);
}

QTEST_GUILESS_MAIN(AbRepeatTest)
#include "tst_ab_repeat.moc"
