/*
 * Checks that a playback rate is remembered per course, from the stored JSON up to the player.
 * Device sets a CourseRateMemory over a temporary folder, so tests can write the file beforehand
 * or read its exact bytes. Study adds a page, its controls and a CourseRate, and runs their tasks
 * on the page's virtual clock. Rates go in through remember() or a layer's chooseRate(), and come
 * back through rateFor() or the engine's speed.
 */
#include "playback/course_rate.h"
#include "playback/course_rate_memory.h"
#include "playback/player_fixture.h"
#include "playback/study_controls.h"
#include "support/async_test.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using namespace player_fixture;

namespace {

// The learning folder of a device host, and the memory over it.
struct Device
{
    // The answer has to be in place before the memory first reads or writes, since it leads to the
    // folder that filePath() looks in.
    Device() { host.answer(QStringLiteral("getApplicationDataPath"), folder.path()); }

    QString filePath() const { return folder.filePath(QStringLiteral("learning/course-rates.json")); }
    void writeFile(const QByteArray &content) const
    {
        // Opening a QFile for writing creates the file but not its folder.
        QDir().mkpath(folder.filePath(QStringLiteral("learning")));
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that is absent or can't be opened reads as empty.
    QByteArray readFile() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::optional<double> rateFor(const QString &courseId) { return awaitTask(memory.rateFor(courseId)); }
    // QSignalSpy::wait() waits for a new emission, so one that has already arrived must be looked
    // for first, or the wait would run into its 5 s limit.
    void settle() { QVERIFY(!settled.isEmpty() || settled.wait(5000)); }

    // The order of these members matters: the channel is built on the host, the memory on the
    // channel and the spy on the memory.
    QTemporaryDir folder;
    FakeDeviceHost host;
    DeviceChannel device{&host};
    CourseRateMemory memory{device};
    QSignalSpy settled{&memory, &CourseRateMemory::settled};
};

// A study page of course C1 with its controls, its rate kept in the page's own device folder.
struct Study
{
    explicit Study(const FakeVideoEngine::Script &engine = {})
    {
        page.host.answer(QStringLiteral("getApplicationDataPath"), folder.path());
        page.openOn(engine);
        // The controls take the controller made by openOn(), and the CourseRate below takes both
        // layers from the controls, so this order must stay.
        controls = std::make_unique<StudyControls>(StudyControls::Dependencies{
            page.clock, *page.controller, page.policy, page.device});
        rate = std::make_unique<CourseRate>(
            CourseRate::Dependencies{*page.controller, memory, *controls->stage(), *controls->fullScreenLayer()},
            QStringLiteral("C1"));
    }

    // Starts the restore and runs the clock until it is done; false means it took more than 5 s of
    // virtual time.
    bool restored()
    {
        bool done = false;
        QCoro::connect(rate->restore(), rate.get(), [&] { done = true; });
        return page.clock.runUntil([&] { return done; }, 5s);
    }
    // Reads the rate back through the memory, not from the player. An empty result means that no
    // rate is stored, or that the read did not end within 5 s.
    std::optional<double> kept()
    {
        std::optional<double> result;
        bool done = false;
        QCoro::connect(memory.rateFor(QStringLiteral("C1")), rate.get(), [&](std::optional<double> r) {
            result = r;
            done = true;
        });
        page.clock.runUntil([&] { return done; }, 5s);
        return result;
    }

    // Members are destroyed from the last to the first, so the rate goes before the controls,
    // memory and page it refers to.
    QTemporaryDir folder;
    Page page;
    CourseRateMemory memory{page.device};
    std::unique_ptr<StudyControls> controls;
    std::unique_ptr<CourseRate> rate;
};

} // namespace

class CourseRateTest : public QObject
{
    Q_OBJECT

private slots:
    void remembersTheLastChoicePerCourse();
    void keepsOnlyTheNewestCourses();
    void readsOnlyOfferedRates_data();
    void readsOnlyOfferedRates();
    void pageStartsAtTheRememberedRate();
    void keepsSheetChoicesNotBoosts();
};

void CourseRateTest::remembersTheLastChoicePerCourse()
{
    Device device;
    QCOMPARE(device.rateFor(QStringLiteral("C1")), std::nullopt);
    device.memory.remember(QStringLiteral("C1"), 1.5);
    device.memory.remember(QStringLiteral("C2"), 2.0);
    // A second choice for C1 replaces its 1.5 and makes it the newest course, which is why C1
    // stands after C2 in the file below.
    device.memory.remember(QStringLiteral("C1"), 0.75);
    device.settle();

    QCOMPARE(device.rateFor(QStringLiteral("C1")), 0.75);
    QCOMPARE(device.rateFor(QStringLiteral("C2")), 2.0);
    QCOMPARE(device.rateFor(QStringLiteral("C3")), std::nullopt);
    QCOMPARE(device.readFile(), QByteArray(R"({"courses":[{"courseId":"C2","rate":2.0},{"courseId":"C1","rate":0.75}]})"));
}

void CourseRateTest::keepsOnlyTheNewestCourses()
{
    Device device;
    QByteArrayList entries;
    // Fills the file exactly to the limit, K0 first and so oldest. The one course remembered
    // afterwards must push out K0 and leave K1.
    for (int i = 0; i < CourseRateMemory::courseLimit; ++i)
        entries.append(QStringLiteral(R"({"courseId":"K%1","rate":1.25})").arg(i).toUtf8());
    device.writeFile("{\"courses\":[" + entries.join(',') + "]}");
    device.memory.remember(QStringLiteral("K%1").arg(CourseRateMemory::courseLimit), 1.25);
    device.settle();
    QCOMPARE(device.rateFor(QStringLiteral("K0")), std::nullopt);
    QCOMPARE(device.rateFor(QStringLiteral("K1")), 1.25);
    QCOMPARE(device.rateFor(QStringLiteral("K%1").arg(CourseRateMemory::courseLimit)), 1.25);
}

// Rows without a rate expect an empty optional, the same answer as for an unknown course, so a bad
// file is not an error to the caller.
void CourseRateTest::readsOnlyOfferedRates_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<double>>("rate");

    QTest::newRow("offered") << QByteArray(R"({"courses":[{"courseId":"C1","rate":1.25}]})") << std::optional<double>(1.25);
    QTest::newRow("not offered") << QByteArray(R"({"courses":[{"courseId":"C1","rate":7}]})") << std::optional<double>();
    // 2.0 is an offered rate, but as a JSON string it is not converted.
    QTest::newRow("a text") << QByteArray(R"({"courses":[{"courseId":"C1","rate":"2.0"}]})") << std::optional<double>();
    QTest::newRow("not json") << QByteArray("2.0x") << std::optional<double>();
    // The entry itself is good; it is refused because the top level is a list and not an object
    // with "courses".
    QTest::newRow("a list") << QByteArray(R"([{"courseId":"C1","rate":1.5}])") << std::optional<double>();
    // A bare number and an entry without a rate are passed over, and reading goes on to the third
    // entry, so one bad entry does not cost the others.
    QTest::newRow("good after bad") << QByteArray(R"({"courses":[1,{"courseId":"C1"},{"courseId":"C1","rate":0.5}]})")
                                    << std::optional<double>(0.5);
}

// The file is read as data from outside: only the rates the sheet offers come back.
void CourseRateTest::readsOnlyOfferedRates()
{
    QFETCH(QByteArray, file);
    QFETCH(std::optional<double>, rate);
    Device device;
    device.writeFile(file);
    QCOMPARE(device.rateFor(QStringLiteral("C1")), rate);
}

void CourseRateTest::pageStartsAtTheRememberedRate()
{
    Study study;
    study.memory.remember(QStringLiteral("C1"), 1.5);
    // Waits until the rate can be read back, so that the restore below finds it. kept() runs the
    // clock too, inside this condition.
    QVERIFY(study.page.clock.runUntil([&] { return study.kept() == 1.5; }, 5s));
    QVERIFY(study.restored());
    QVERIFY(study.page.runUntilReady());
    // Engine and label are checked separately, as a rate that is shown but not applied would pass
    // the label check alone.
    QCOMPARE(study.page.current()->playbackSpeed(), 1.5);
    QCOMPARE(study.page.controller->rate()->label(), QStringLiteral("1.5x"));
}

// A rate chosen from the sheet of either layer is kept; a boost, locked or not, and a rate
// the source refuses are not.
void CourseRateTest::keepsSheetChoicesNotBoosts()
{
    FakeVideoEngine::Script refusing;
    // The rate is refused by the engine, not missing from the sheet; openOn() gives this script to
    // the MP4 engines.
    refusing.refusedRates = {2.5};
    Study study(refusing);
    QVERIFY(study.restored());
    QVERIFY(study.page.runUntilReady());

    study.controls->stage()->chooseRate(1.25);
    // Each choice is awaited before the next, so that both layers are seen to store their own rate
    // and the later one can't hide a lost one.
    QVERIFY(study.page.clock.runUntil([&] { return study.kept() == 1.25; }, 5s));
    study.controls->fullScreenLayer()->chooseRate(2.0);
    QVERIFY(study.page.clock.runUntil([&] { return study.kept() == 2.0; }, 5s));

    study.controls->stage()->pressBoost();
    study.controls->stage()->slideBoost(60);
    study.controls->stage()->releaseBoost();
    study.page.clock.runFor(1s);
    QCOMPARE(study.page.controller->rate()->value(), 2.0); // the policy's boost is 2.0 as well
    study.controls->stage()->chooseRate(2.5);
    // Gives an unwanted write time to show. Had the refused 2.5 been kept, the check below would
    // no longer read 2.0.
    study.page.clock.runFor(1s);
    QCOMPARE(study.kept(), 2.0);
}

QTEST_GUILESS_MAIN(CourseRateTest)
#include "tst_course_rate.moc"
