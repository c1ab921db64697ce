/*
 * Checks the wording of the study side panel. Two table-driven tests call static functions on
 * hand-made lessons, so they need no player. The third test opens a four-lesson course in the
 * player fixture, builds the panel on that player and reads both the panel and its list model. It
 * drives the player with a seek and a lesson change, and lets the fixture's clock run so that the
 * results reach the panel.
 */
#include "playback/player_fixture.h"
#include "screens/study_panel.h"

#include <QtTest>

using namespace player_fixture;

// Lets a LessonRecord travel in a QVariant, which the data column and QFETCH below rely on.
Q_DECLARE_METATYPE(LessonRecord)

namespace {

LessonRecord lessonAt(qint64 positionMs, qint64 durationMs, bool completed = false, bool published = true)
{
    // Everything the rows don't vary comes from the fixture's lesson; position and duration are
    // given in milliseconds.
    LessonRecord record = lesson(1, published);
    record.durationText = QStringLiteral("12:30");
    record.savedPosition = milliseconds(positionMs);
    record.savedDuration = milliseconds(durationMs);
    record.completed = completed;
    return record;
}

} // namespace

// The texts of the side panel: the lesson lines, the headings, the summary and the teacher.
class TestStudyPanel : public QObject
{
    Q_OBJECT

private slots:
    void lessonLines_data()
    {
        QTest::addColumn<LessonRecord>("lesson");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("detail");

        QTest::newRow("half") << lessonAt(30'000, 60'000) << 50 << "12:30 · 学习中 50%";
        // 90 s of 60 s would be 150 %. The expected value stops at 99, because 100 is kept for
        // lessons marked completed.
        QTest::newRow("beyond the end") << lessonAt(90'000, 60'000) << 99 << "12:30 · 学习中 99%";
        // With a duration of zero there is nothing to divide by, so the result is 0 %, yet the
        // saved position still makes it a started lesson.
        QTest::newRow("no duration") << lessonAt(5'000, 0) << 0 << "12:30 · 学习中 0%";
        QTest::newRow("not started") << lessonAt(0, 60'000) << 0 << "12:30 · 未学";
        // The completed mark wins over the saved position, which alone would give about 16 %.
        QTest::newRow("completed anywhere") << lessonAt(10'000, 60'000, true) << 100 << "12:30 · 已完成 100%";
        // Locking replaces the whole detail line, duration included, but leaves the percentage at
        // 50.
        QTest::newRow("locked") << lessonAt(30'000, 60'000, false, false) << 50 << "授权后解锁";
        LessonRecord noDuration = lessonAt(0, 0);
        noDuration.durationText.clear();
        QTest::newRow("the separator stays") << noDuration << 0 << " · 未学";
    }

    void lessonLines()
    {
        QFETCH(LessonRecord, lesson);
        QFETCH(int, percent);
        QFETCH(QString, detail);
        QCOMPARE(LessonListModel::percentOf(lesson), percent);
        QCOMPARE(LessonListModel::detailOf(lesson), detail);
    }

    void teacher_data()
    {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "王老师" << "王老师";
        QTest::newRow("empty") << "" << "岚舟教育教研组";
        QTest::newRow("placeholder") << "负责老师" << "岚舟教育教研组";
        QTest::newRow("nickname") << "远航哥" << "岚舟教育教研组";
    }

    void teacher()
    {
        QFETCH(QString, teacher);
        QFETCH(QString, shown);
        QCOMPARE(StudyPanel::teacherNameOf(teacher), shown);
    }

    // One heading per change of the group name; the current lesson is marked; the summary
    // follows the played part of the current lesson; the neighbours to go to skip locked
    // lessons.
    void listAndSummary()
    {
        CourseRecord record = course(4);
        // The last "A" gets a heading again although the name was used before, since a row is
        // compared with its neighbour only.
        const QStringList groups{"A", "A", "B", "A"};
        for (int i = 0; i < record.lessons.size(); ++i) {
            record.lessons[i].groupName = groups.at(i);
            // Only the second lesson is locked, so going forward from index 0 and back from index
            // 2 must both step over index 1.
            record.lessons[i].published = i != 1;
        }
        record.teacher = QStringLiteral("远航哥");
        Page page;
        PlayerEngineController &player = page.open(record);
        StudyPanel panel(record, nullptr, player);
        QVERIFY(page.runUntilReady());

        LessonListModel &list = *panel.lessons();
        QStringList headings;
        for (int row = 0; row < list.rowCount(); ++row)
            headings.append(list.data(list.index(row), LessonListModel::HeadingRole).toString());
        QCOMPARE(headings, (QStringList{"A", "", "B", "A"}));
        QCOMPARE(list.countText(), QStringLiteral("4 节课"));
        QVERIFY(list.data(list.index(0), LessonListModel::CurrentRole).toBool());
        QCOMPARE(panel.teacherName(), QStringLiteral("岚舟教育教研组"));
        QCOMPARE(panel.lessonPlaceText(), QStringLiteral("第 1 / 4 节"));
        QCOMPARE(panel.previousLesson(), -1);
        QCOMPARE(panel.nextLesson(), 2);

        // Played to its end but not yet marked completed: 99%.
        page.current()->seekTo(page.current()->duration());
        page.clock.runFor(1s);
        QCOMPARE(panel.percentText(), QStringLiteral("99%"));
        QCOMPARE(panel.progressValue(), 0.99);

        // Another lesson: the mark moves with it.
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // The change is not immediate, so the fixture's clock runs until the player reports the
        // new index, for at most 30 s.
        panel.selectLesson(2);
        QVERIFY(page.clock.runUntil([&] { return player.lessonIndex() == 2; }, 30s));
        QVERIFY(list.data(list.index(2), LessonListModel::CurrentRole).toBool());
        QVERIFY(!list.data(list.index(0), LessonListModel::CurrentRole).toBool());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(panel.lessonPlaceText(), QStringLiteral("第 3 / 4 节"));
        QCOMPARE(panel.previousLesson(), 0);
        QCOMPARE(panel.nextLesson(), 3);
    }
};

QTEST_GUILESS_MAIN(TestStudyPanel)
#include "tst_study_panel.moc"
