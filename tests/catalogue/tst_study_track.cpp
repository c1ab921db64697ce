/*
 * Checks how loosely written direction data from the server is reduced to one of four study
 * tracks, and how courses are ordered by the result. The tests climb from single texts through
 * whole profile responses to course records and sorted lists, with the upper levels relying on the
 * same aliases and keywords as the lowest. The functions under test are free functions that keep
 * no state, so the tests can run in any order.
 */
#include "catalogue/course_record.h"
#include "catalogue/study_track.h"

#include <QtTest>

// Lets StudyTrack be stored in a QVariant, which is how Qt Test carries the values of a data
// column. It has to stand at global scope before the first use as a column type.
Q_DECLARE_METATYPE(StudyTrack)

class StudyTrackTest : public QObject
{
    Q_OBJECT

private slots:
    void trackKeyOf_data();
    void trackKeyOf();
    void studyTrackOfResponse_data();
    void studyTrackOfResponse();
    void keysAndLabels();
    void courseTrackKeys();
    void sortCoursesByTrack_data();
    void sortCoursesByTrack();
};

// The rows fix an order of precedence. The value is tried first, as a key and as an alias, and the
// hints count only when it gives nothing.
void StudyTrackTest::trackKeyOf_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hintName");
    QTest::addColumn<QString>("hintKey");
    QTest::addColumn<QString>("hintTrack");
    QTest::addColumn<StudyTrack>("expected");

    // The value is trimmed before it is compared. An explicit undecided is an answer, not a gap,
    // so neither the name nor the hint key may override it.
    QTest::newRow("exact key wins over hints") << " undecided " << "通信工程" << "grid" << "" << StudyTrack::undecided;
    QTest::newRow("alias") << "grid" << "" << "" << "" << StudyTrack::electricControl;
    QTest::newRow("long alias") << "direction-communication-electronics" << "" << "" << ""
                                << StudyTrack::electronicCommunication;
    QTest::newRow("aliases are case-sensitive") << "" << "" << "GRID" << "" << StudyTrack::undecided;
    QTest::newRow("hint key through aliases") << "" << "" << "grid" << "" << StudyTrack::electricControl;
    // The hint key is looked up among the aliases only. The same text given as the value would be
    // accepted as a key.
    QTest::newRow("hint key that is a key is not an alias") << "" << "" << "electric_control" << ""
                                                           << StudyTrack::undecided;
    QTest::newRow("keyword in name") << "" << "通信工程" << "" << "" << StudyTrack::electronicCommunication;
    QTest::newRow("keyword in track") << "" << "" << "" << "电气自动化" << StudyTrack::electricControl;
    // The hint track is not looked up as a key either. The text is recognised because it contains
    // a keyword.
    QTest::newRow("key text in track matches by keyword") << "" << "" << "" << "electronic_communication"
                                                         << StudyTrack::electronicCommunication;
    // Keywords are tried track by track over both hints, not hint by hint. The name says physics,
    // yet the communication keyword in the track text wins because that track is tried first.
    QTest::newRow("communication before physics") << "" << "物理" << "" << "电子" << StudyTrack::electronicCommunication;
    // The name holds keywords of two tracks, so the result depends on physics being tried before
    // control.
    QTest::newRow("physics before control") << "" << "应用物理与控制" << "" << "" << StudyTrack::physics;
    QTest::newRow("nothing matches") << "math" << "数学" << "" << "" << StudyTrack::undecided;
}

void StudyTrackTest::trackKeyOf()
{
    QFETCH(QString, value);
    QFETCH(QString, hintName);
    QFETCH(QString, hintKey);
    QFETCH(QString, hintTrack);
    QFETCH(StudyTrack, expected);
    // The leading colons are required: inside the class the plain name finds the test slot, which
    // hides the free function. The same holds for courseTrackKeys and sortCoursesByTrack below.
    QCOMPARE(::trackKeyOf(value, hintName, hintKey, hintTrack), expected);
}

void StudyTrackTest::studyTrackOfResponse_data()
{
    // The rows wrap their literals in QByteArray because Qt Test stores a bare character literal
    // as a QString, which would not match this column type.
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<StudyTrack>("expected");

    // A profile at the top level is used alone, and the user object beside it is not merged in.
    QTest::newRow("userProfile ignores user")
        << QByteArray(R"({"userProfile":{"primaryDirection":"physics"},"user":{"primaryDirection":"grid"}})")
        << StudyTrack::physics;
    QTest::newRow("profile overrides user")
        << QByteArray(R"({"user":{"primaryDirection":"grid","profile":{"primaryDirection":"physics"}}})")
        << StudyTrack::physics;
    // The nested profile is laid over the user object. Its empty track adds nothing, and
    // directionName from the user survives and matches by keyword.
    QTest::newRow("user keys stay under the profile")
        << QByteArray(R"({"user":{"directionName":"通信工程","userProfile":{"track":""}}})")
        << StudyTrack::electronicCommunication;
    QTest::newRow("null userProfile falls back to profile")
        << QByteArray(R"({"user":{"userProfile":null,"profile":{"trackKey":"grid"}}})")
        << StudyTrack::electricControl;
    // A profile that is not an object is ignored, and the fields are then read from the user
    // object itself.
    QTest::newRow("user itself when no profile object")
        << QByteArray(R"({"user":{"primaryDirection":"control","profile":"x"}})") << StudyTrack::electricControl;
    // The stored direction plays the part of the value and trackKey that of the hint key, so the
    // rule from trackKeyOf holds here too: an explicit undecided wins, while the empty direction
    // in the next row lets the hint through.
    QTest::newRow("undecided direction beats hint key")
        << QByteArray(R"({"userProfile":{"primaryDirection":"undecided","trackKey":"grid"}})")
        << StudyTrack::undecided;
    QTest::newRow("empty direction with alias hint key")
        << QByteArray(R"({"userProfile":{"primaryDirection":"","trackKey":"grid"}})") << StudyTrack::electricControl;
    // The user is a text, so there is no object to read, and a direction at the top level of the
    // response is not picked up.
    QTest::newRow("no profile") << QByteArray(R"({"user":"someone","primaryDirection":"physics"})")
                                << StudyTrack::undecided;
}

void StudyTrackTest::studyTrackOfResponse()
{
    QFETCH(QByteArray, response);
    QFETCH(StudyTrack, expected);
    QCOMPARE(studyTrackOf(Json::parse(response.toStdString())), expected);
}

void StudyTrackTest::keysAndLabels()
{
    // A new track must be added here by hand, since nothing checks the table against the enum.
    const QList<std::tuple<StudyTrack, QString, QString>> table = {
        {StudyTrack::electricControl, "electric_control", "电气控制"},
        {StudyTrack::electronicCommunication, "electronic_communication", "电子通信"},
        {StudyTrack::physics, "physics", "物理"},
        {StudyTrack::undecided, "undecided", "暂未确定"},
    };
    for (const auto &[track, key, label] : table) {
        QCOMPARE(studyTrackKey(track), key);
        QCOMPARE(studyTrackLabel(track), label);
        QCOMPARE(studyTrackFromKey(key), track);
    }
    // An alias is not a key. The strict lookup reports it as no value instead of mapping it to a
    // track or to undecided.
    QCOMPARE(studyTrackFromKey("grid"), std::nullopt);
}

void StudyTrackTest::courseTrackKeys()
{
    // grid gives the first track and communication, split off at the slash, the second. The piece
    // unknown and the name match nothing, and they must not add undecided to the set.
    const CourseRecord course = parseCourse(Json::parse(
        R"({"directionId":"grid","directionIds":"communication / unknown","directionName":"综合"})"));
    const std::set<StudyTrack> expected{StudyTrack::electricControl, StudyTrack::electronicCommunication};
    QVERIFY(::courseTrackKeys(course) == expected);
    QVERIFY(::courseTrackKeys(parseCourse(Json::object())).empty());
}

void StudyTrackTest::sortCoursesByTrack_data()
{
    QTest::addColumn<QByteArray>("courses");
    QTest::addColumn<StudyTrack>("track");
    QTest::addColumn<QStringList>("expectedOrder");

    // The two physics courses are recognised in different ways, one by a keyword in its name and
    // one by a list of ids. The field directionIds may be a list here or a text as in the test
    // above.
    const QByteArray mixed = R"([{"id":"grid1","directionId":"grid"},
                                 {"id":"phys1","directionName":"物理学"},
                                 {"id":"none"},
                                 {"id":"phys2","directionIds":["physics"]}])";
    QTest::newRow("track first, server order within groups")
        << mixed << StudyTrack::physics << QStringList{"phys1", "phys2", "grid1", "none"};
    // The course without a track must not move to the front here: undecided means no preference,
    // not a group of its own.
    QTest::newRow("undecided keeps server order")
        << mixed << StudyTrack::undecided << QStringList{"grid1", "phys1", "none", "phys2"};
    QTest::newRow("single course") << QByteArray(R"([{"id":"grid1","directionId":"grid"}])")
                                   << StudyTrack::physics << QStringList{"grid1"};
}

void StudyTrackTest::sortCoursesByTrack()
{
    QFETCH(QByteArray, courses);
    QFETCH(StudyTrack, track);
    QFETCH(QStringList, expectedOrder);
    QStringList order;
    for (const CourseRecord &course :
         ::sortCoursesByTrack(parseCourses(Json::parse(courses.toStdString())), track))
        order.append(course.courseId);
    // Compares ids only, which is enough to show both the grouping and the stable order within a
    // group.
    QCOMPARE(order, expectedOrder);
}

QTEST_GUILESS_MAIN(StudyTrackTest)
#include "tst_study_track.moc"
