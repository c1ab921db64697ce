/*
 * Checks how catalogue JSON becomes course, lesson, material, service group and live session
 * records, and how labels, dates and progress are worked out from them. Most tests parse a small
 * literal in which keys compete, are missing or have the wrong type, then compare the resulting
 * fields. Rules with many cases use tables, where a slot ending in _data feeds the slot of the
 * same name row by row. The dates depend on the process time zone, which initTestCase fixes before
 * the other tests run.
 */
#include "catalogue/course_labels.h"
#include "catalogue/course_record.h"
#include "catalogue/live_session_record.h"
#include "catalogue/material_record.h"

#include <QDateTime>
#include <QtTest>

#include <ctime>

namespace {

Json json(const char *text)
{
    return Json::parse(text);
}

} // namespace

class CatalogueParsingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name, once and before the others, so the zone is in place
    // before a date is formatted.
    void initTestCase();

    void courseFieldsFromAliasesAndDefaults();
    void courseDefaultsForMistypedValues();
    void parseCoursesSkipsNonObjects();
    void subjectPlaceholders_data();
    void subjectPlaceholders();
    void directionIdsFallBackToEntitlement();

    void lessonFieldsAndWithdrawnLessons();
    void lessonCopyReplacesOnlyGivenFields();
    void materialsFilteredAndCollected();
    void serviceGroupsNeedIdOrSchool();
    void materialKindLabel_data();
    void materialKindLabel();

    void liveSessionFieldsFromAliases();
    void liveSessionDefaults();
    void liveSessionStartsAt_data();
    void liveSessionStartsAt();
    void liveSessionRecordEnabled_data();
    void liveSessionRecordEnabled();
    void parseLiveSessionsSkipsNonObjects();

    void validityText_data();
    void validityText();
    void courseProgress_data();
    void courseProgress();

    void classLabel_data();
    void classLabel();
    void displayTitleUsesAgreedGroupSchool();
    void courseLabel_data();
    void courseLabel();
};

void CatalogueParsingTest::initTestCase()
{
    // A zone far from UTC, so that a date taken in UTC instead of local time shows.
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library read TZ again; without it a zone loaded earlier could stay in use.
    tzset();
}

void CatalogueParsingTest::courseFieldsFromAliasesAndDefaults()
{
    // The literal sets keys against each other: "id" must win over both courseId values, and the
    // blank title and empty schoolName must give way to those of the entitlement.
    const CourseRecord course = parseCourse(json(R"({
        "id": "A", "courseId": "B", "title": "  ",
        "schoolName": "", "className": "27考研班", "subject": "信号与系统",
        "entitlement": {"title": "权益标题", "productId": "P1", "schoolName": "某大学",
                        "teacher": "王老师", "courseId": "C", "appDisplayName": "我的课",
                        "validUntil": 0},
        "serviceItems": "答疑，直播/资料",
        "lessons": [{"title": "第一讲", "id": "L1"}, {"title": "第二讲", "id": "L2"}]
    })"));
    QCOMPARE(course.courseId, "A");
    QCOMPARE(course.title, "权益标题");
    QCOMPARE(course.productId, "P1");
    QCOMPARE(course.schoolName, "某大学");
    QCOMPARE(course.teacher, "王老师");
    QCOMPARE(course.studentCourseName, "我的课");
    // The parts are subject, teacher and class, in that order; the teacher comes from the
    // entitlement here.
    QCOMPARE(course.summaryLine, "信号与系统 · 王老师 · 27考研班");
    QCOMPARE(course.currentLessonText, "当前课节：第一讲");
    // A validUntil of 0 means no end date, not 1 January 1970.
    QCOMPARE(course.validUntilText, "长期有效");
    // The full-width comma and the slash both separate items.
    QCOMPARE(course.serviceItems, (QStringList{"答疑", "直播", "资料"}));
    QCOMPARE(course.lessons.size(), 2);

    // The course id falls through the entitlement before the courseId keys.
    QCOMPARE(parseCourse(json(R"({"courseId": "B", "entitlement": {"id": "E"}})")).courseId, "E");
    // The entitlement's id ranks above the course's courseId, but the entitlement's courseId ranks
    // below it.
    QCOMPARE(parseCourse(json(R"({"courseId": "B", "entitlement": {"courseId": "E"}})")).courseId, "B");
}

void CatalogueParsingTest::courseDefaultsForMistypedValues()
{
    // A text where an object belongs and a number where a list belongs are treated as absent, so
    // the defaults apply and parsing does not fail.
    const CourseRecord course = parseCourse(json(R"({"entitlement": "not an object", "lessons": 5})"));
    QCOMPARE(course.title, "岚舟教育课程");
    QCOMPARE(course.schoolName, "岚舟教育");
    QCOMPARE(course.teacher, "岚舟教育教研组");
    QCOMPARE(course.summaryLine, ""); // the teacher default is not part of the summary
    QCOMPARE(course.currentLessonText, "当前课节：课程目录已同步");
    QCOMPARE(course.validUntilText, "长期有效");
    QCOMPARE(course.progress, 0.0);
    QVERIFY(course.courseId.isEmpty());
    QVERIFY(course.lessons.isEmpty());
    QVERIFY(course.firstLessonPlayUrl.isEmpty());
}

void CatalogueParsingTest::parseCoursesSkipsNonObjects()
{
    const QList<CourseRecord> courses = parseCourses(json(R"([{"id":"1"}, 3, "x", null, {"id":"2"}])"));
    QCOMPARE(courses.size(), 2);
    QCOMPARE(courses.at(1).courseId, "2");
    // A single object is not taken as a list of one.
    QVERIFY(parseCourses(json(R"({"id":"1"})")).isEmpty());
}

void CatalogueParsingTest::subjectPlaceholders_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    // Blanks inside the text are ignored when it is compared with the placeholders.
    QTest::newRow("spaced placeholder") << " 公 共 课 " << "";
    QTest::newRow("课程") << "课程" << "";
    QTest::newRow("未分类") << "未分类" << "";
    QTest::newRow("real subject") << "高等数学" << "高等数学";
    // The whole text has to match: 课程设计 begins with the placeholder 课程 but is kept as a real
    // subject.
    QTest::newRow("longer than a placeholder") << "课程设计" << "课程设计";
}

void CatalogueParsingTest::subjectPlaceholders()
{
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    Json course = {{"subject", toStdString(subject)}, {"className", "一班"}};
    const CourseRecord record = parseCourse(course);
    QCOMPARE(record.subject, expected);
    // An emptied subject must take its separator with it: the line is "一班" and not " · 一班".
    QCOMPARE(record.summaryLine, expected.isEmpty() ? QStringLiteral("一班") : expected + " · 一班");
}

void CatalogueParsingTest::directionIdsFallBackToEntitlement()
{
    // The full-width comma, the slash and the 、 mark all separate ids, and blanks around an id are
    // trimmed.
    const CourseRecord fromText = parseCourse(json(R"({"directionIds": "d1，d2 / d3 、 d4"})"));
    QCOMPARE(fromText.directionIds, (QStringList{"d1", "d2", "d3", "d4"}));
    // An empty list counts as no answer, so the entitlement's list is used.
    const CourseRecord fromEntitlement =
        parseCourse(json(R"({"directionIds": [], "entitlement": {"directionIds": ["e1", "e2"]}})"));
    QCOMPARE(fromEntitlement.directionIds, (QStringList{"e1", "e2"}));
}

void CatalogueParsingTest::lessonFieldsAndWithdrawnLessons()
{
    // Of the five entries two remain. Status is compared trimmed and without regard to case, so "
    // OFFLINE " and "DELETED" are dropped, as is the number 7. "Offline-later" stays, because the
    // whole status has to match.
    const CourseRecord course = parseCourse(json(R"({"lessons": [
        {"status": " OFFLINE ", "id": "gone1"},
        {"status": "DELETED", "id": "gone2"},
        7,
        {"lessonId": "L1", "duration": 125, "groupName": "第一章", "coverUrl": "lesson.png",
         "status": "Offline-later",
         "asset": {"fileId": "F1", "subtitleUrl": "s.vtt", "coverUrl": "asset.png"},
         "progress": {"positionMs": "3000", "durationMs": 60000.7, "updatedAtMs": 99,
                      "completed": "true"}},
        {"id": "L2", "coverUrl": "lesson.png", "asset": "none", "progress": []}
    ]})"));
    QCOMPARE(course.lessons.size(), 2);
    const LessonRecord &first = course.lessons.at(0);
    QCOMPARE(first.lessonId, "L1");
    QCOMPARE(first.title, "课程章节");
    // A numeric duration is kept as its digits, not formatted as minutes and seconds.
    QCOMPARE(first.durationText, "125");
    QCOMPARE(first.groupName, "第一章");
    QCOMPARE(first.fileId, "F1");
    // The asset's cover wins over the lesson's own. The second lesson has no asset object and
    // therefore keeps lesson.png.
    QCOMPARE(first.coverUrl, "asset.png");
    QCOMPARE(first.subtitleUrl, "s.vtt");
    // A number written as text is accepted for the position.
    QCOMPARE(first.savedPosition.count(), 3000);
    // The fraction of 60000.7 is cut off, not rounded up to 60001.
    QCOMPARE(first.savedDuration.count(), 60000);
    QCOMPARE(first.progressUpdatedAtMs, 99);
    QVERIFY(!first.completed); // only the JSON boolean counts
    QVERIFY(first.published);
    QVERIFY(first.playUrl.isEmpty() && first.streamUrl.isEmpty());
    QCOMPARE(course.lessons.at(1).coverUrl, "lesson.png");
    // The current lesson is the first one kept, not the first in the JSON. It has no title, so its
    // default title appears here.
    QCOMPARE(course.currentLessonText, "当前课节：课程章节");
}

void CatalogueParsingTest::lessonCopyReplacesOnlyGivenFields()
{
    // The result is dereferenced unchecked, so the literal has to describe a lesson that fromJson
    // accepts.
    const LessonRecord lesson =
        *LessonRecord::fromJson(json(R"({"id": "L1", "title": "T", "asset": {"subtitleUrl": "a.vtt"}})"));
    // A member left unset means "keep the old value", which is how the title, id and subtitle
    // below survive the copy.
    LessonRecord::Changes changes;
    changes.playUrl = QStringLiteral("https://media/1.mp4");
    changes.completed = true;
    const LessonRecord copy = lesson.withChanges(changes);
    QCOMPARE(copy.playUrl, "https://media/1.mp4");
    QVERIFY(copy.completed);
    QCOMPARE(copy.subtitleUrl, "a.vtt");
    QCOMPARE(copy.title, "T");
    QCOMPARE(copy.lessonId, "L1");
    QVERIFY(lesson.playUrl.isEmpty()); // the original is untouched
}

void CatalogueParsingTest::materialsFilteredAndCollected()
{
    // M1 is offline, the second entry has no id and "x" is not an object, so M2 and M3 remain.
    const QList<MaterialRecord> materials = parseMaterials(json(R"([
        {"materialId": "M1", "status": "offline"},
        {"title": "无编号"},
        {"_id": "M2", "materialTitle": "讲义", "materialType": "pdf", "lessonId": "L1",
         "status": " Ready ", "courseId": "C1"},
        {"id": "M3"},
        "x"
    ])"));
    QCOMPARE(materials.size(), 2);
    QCOMPARE(materials.at(0).materialId, "M2");
    QCOMPARE(materials.at(0).title, "讲义");
    QCOMPARE(materials.at(0).kind, "pdf");
    // M2 names a lesson and has a status, which is trimmed but keeps its capitals. M3 has neither
    // and gets the course label alone.
    QCOMPARE(materials.at(0).metaLine, "课节资料 · Ready");
    QCOMPARE(materials.at(0).courseId, "C1");
    QCOMPARE(materials.at(1).title, "课程资料");
    QCOMPARE(materials.at(1).kind, "file");
    QCOMPARE(materials.at(1).metaLine, "课程资料");

    const QList<CourseRecord> courses = parseCourses(json(R"([
        {"id": "A", "materials": [{"id": "M1", "title": "first"}, {"id": "M2"}]},
        {"id": "B", "materials": [{"id": "M1", "title": "again"}, {"id": "M3"}]}
    ])"));
    // Materials are merged by id across courses and the first one seen wins. A gives M1 and M2,
    // B's M1 is skipped, and M3 lands at index 2.
    const QList<MaterialRecord> collected = collectMaterials(courses);
    QCOMPARE(collected.size(), 3);
    QCOMPARE(collected.at(0).title, "first");
    QCOMPARE(collected.at(2).materialId, "M3");
}

void CatalogueParsingTest::serviceGroupsNeedIdOrSchool()
{
    // A group is kept if it has an id or a school; a major alone is not enough, so the first entry
    // is dropped.
    const QList<ServiceGroupRecord> groups = parseServiceGroups(json(R"([
        {"majorName": "only a major"},
        {"groupId": "G1", "contact": "李老师", "qqGroup": 12345, "collegeName": "dropped"},
        {"targetSchoolName": "某大学"}
    ])"));
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).groupId, "G1");
    QCOMPARE(groups.at(0).ownerName, "李老师");
    // A number given for the QQ group is turned into text.
    QCOMPARE(groups.at(0).qqGroup, "12345");
    QCOMPARE(groups.at(1).schoolName, "某大学");
}

void CatalogueParsingTest::materialKindLabel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("metaLine");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("detailLine");

    // The kind is searched for "pdf" anywhere and in any letter case.
    QTest::newRow("pdf in any case among other letters")
        << "Scan-PdF-v2" << "课节资料" << "PDF" << "PDF · 课节资料 · 下载需设备校验";
    // "doc" comes first in this text, yet PDF is the answer: the order of the checks decides, not
    // the position in the text.
    QTest::newRow("pdf wins over doc") << "docpdf" << "课程资料" << "PDF" << "PDF · 课程资料 · 下载需设备校验";
    // An empty meta line is left out together with its separator, so no double " · " appears.
    QTest::newRow("doc anywhere") << "msword-DOCX" << "" << "文档" << "文档 · 下载需设备校验";
    QTest::newRow("zip") << "zip" << "课程资料" << "资料包" << "资料包 · 课程资料 · 下载需设备校验";
    QTest::newRow("link") << "WebLink" << "课程资料" << "链接" << "链接 · 课程资料 · 下载需设备校验";
    QTest::newRow("other kinds upper-cased") << "file" << "课程资料" << "FILE" << "FILE · 课程资料 · 下载需设备校验";
    QTest::newRow("empty kind") << "" << "" << "资料" << "资料 · 下载需设备校验";
}

void CatalogueParsingTest::materialKindLabel()
{
    QFETCH(QString, kind);
    QFETCH(QString, metaLine);
    // The record is filled by hand with two fields, so both texts must follow from kind and
    // metaLine.
    MaterialRecord material;
    material.kind = kind;
    material.metaLine = metaLine;
    // QTEST compares with the named column of the current row, so the expected value needs no
    // QFETCH.
    QTEST(kindLabel(material), "label");
    QTEST(materialDetailLine(material), "detailLine");
}

void CatalogueParsingTest::liveSessionFieldsFromAliases()
{
    // The literal uses liveId, topic and school, the secondary names of id, subtitle and
    // schoolName.
    const LiveSessionRecord session = LiveSessionRecord::fromJson(json(R"({
        "liveId": " V7 ", "courseId": "C1", "classId": "K1", "title": "冲刺直播",
        "topic": "院校梯队", "school": "某大学", "className": "27考研班", "teacher": "王老师",
        "startsAt": "今晚 19:30", "online": 12.5, "reserved": "40.4", "handoutCount": "3",
        "streamName": "s-27", "status": "live", "recordEnabled": false})"));
    LiveSessionRecord expected;
    expected.id = QStringLiteral("V7");
    expected.courseId = QStringLiteral("C1");
    expected.classId = QStringLiteral("K1");
    expected.title = QStringLiteral("冲刺直播");
    expected.subtitle = QStringLiteral("院校梯队");
    expected.schoolName = QStringLiteral("某大学");
    expected.className = QStringLiteral("27考研班");
    expected.teacher = QStringLiteral("王老师");
    expected.startsAtText = QStringLiteral("今晚 19:30");
    // Counts are rounded: 12.5 becomes 13, and the text "40.4" becomes 40. Lesson times are cut
    // off instead, as lessonFieldsAndWithdrawnLessons shows.
    expected.online = 13;
    expected.reserved = 40;
    expected.handoutCount = 3;
    expected.streamName = QStringLiteral("s-27");
    expected.status = QStringLiteral("live");
    expected.recordEnabled = false;
    // Whole records are compared, so a field added to the literal needs its counterpart in
    // expected.
    QCOMPARE(session, expected);

    // The primary keys win over their aliases.
    const LiveSessionRecord primary = LiveSessionRecord::fromJson(json(R"({
        "id": "V1", "liveId": "V2", "subtitle": "S", "topic": "T",
        "schoolName": "甲", "school": "乙"})"));
    QCOMPARE(primary.id, "V1");
    QCOMPARE(primary.subtitle, "S");
    QCOMPARE(primary.schoolName, "甲");
}

void CatalogueParsingTest::liveSessionDefaults()
{
    // Null, blank, empty and non-numeric values must all leave the default of their field in
    // place.
    const LiveSessionRecord session = LiveSessionRecord::fromJson(json(R"({
        "id": null, "title": "  ", "online": "many", "reserved": null, "teacher": ""})"));
    QCOMPARE(session, LiveSessionRecord{});
    // Equality with a default record would still hold if the defaults themselves changed, so the
    // lines from here on fix their actual values.
    QCOMPARE(session.title, "岚舟教育直播课");
    QCOMPARE(session.className, "课程班级");
    QCOMPARE(session.teacher, "岚舟教育教研组");
    QCOMPARE(session.startsAtText, "待开播");
    QCOMPARE(session.status, "planning");
    QCOMPARE(session.online, 0);
    QVERIFY(session.recordEnabled);
}

void CatalogueParsingTest::liveSessionStartsAt_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QString>("expected");

    // 1765800000000 is 2025-12-15 12:00 UTC, 20:00 in the test's zone.
    QTest::newRow("milliseconds in local time") << QByteArray(R"({"startsAt": 1765800000000})")
                                                << "12-15 20:00";
    // This is 2025-12-31 23:30 UTC, which is 07:30 on 1 January in the test's zone. Using UTC
    // would change the month, day and hour.
    QTest::newRow("single digits padded") << QByteArray(R"({"startsAt": 1767223800000})")
                                          << "01-01 07:30";
    QTest::newRow("text cleaned, otherwise unchanged")
        << QByteArray(R"({"startsAt": "  2026-01-05 19:30\u0000 "})") << "2026-01-05 19:30";
    // A JSON number is read as a time but digits in quotes are not. validUntil differs: there
    // numeric text is a time as well.
    QTest::newRow("numeric text stays text") << QByteArray(R"({"startsAt": "1765800000000"})")
                                             << "1765800000000";
    QTest::newRow("missing") << QByteArray("{}") << "待开播";
    QTest::newRow("null") << QByteArray(R"({"startsAt": null})") << "待开播";
    QTest::newRow("blank") << QByteArray(R"({"startsAt": " "})") << "待开播";
}

void CatalogueParsingTest::liveSessionStartsAt()
{
    QFETCH(QByteArray, session);
    QTEST(LiveSessionRecord::fromJson(Json::parse(session.toStdString())).startsAtText, "expected");
}

void CatalogueParsingTest::liveSessionRecordEnabled_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<bool>("expected");

    QTest::newRow("missing") << QByteArray("{}") << true;
    QTest::newRow("null") << QByteArray(R"({"recordEnabled": null})") << true;
    QTest::newRow("true") << QByteArray(R"({"recordEnabled": true})") << true;
    // The JSON boolean false is what switches recording off. The text "false" and the number 0
    // leave the default of true.
    QTest::newRow("false") << QByteArray(R"({"recordEnabled": false})") << false;
    QTest::newRow("text false is not the boolean") << QByteArray(R"({"recordEnabled": "false"})") << true;
    QTest::newRow("zero is not the boolean") << QByteArray(R"({"recordEnabled": 0})") << true;
}

void CatalogueParsingTest::liveSessionRecordEnabled()
{
    QFETCH(QByteArray, session);
    QTEST(LiveSessionRecord::fromJson(Json::parse(session.toStdString())).recordEnabled, "expected");
}

void CatalogueParsingTest::parseLiveSessionsSkipsNonObjects()
{
    // Three of the seven entries are objects. The empty list is not one, while {} is, and it
    // yields a record with an empty id.
    const QList<LiveSessionRecord> sessions =
        parseLiveSessions(json(R"([1, "V0", null, [], {"id": "A"}, {"liveId": "B"}, {}])"));
    QCOMPARE(sessions.size(), 3);
    QCOMPARE(sessions.at(0).id, "A");
    QCOMPARE(sessions.at(1).id, "B");
    QCOMPARE(sessions.at(2).id, "");
    QVERIFY(parseLiveSessions(json(R"({"id": "A"})")).isEmpty());
    // A null document gives an empty list, like the single object above.
    QVERIFY(parseLiveSessions(Json()).isEmpty());
}

void CatalogueParsingTest::validityText_data()
{
    QTest::addColumn<QByteArray>("entitlement");
    QTest::addColumn<QString>("expected");

    // Half past midnight in UTC+8 is 16:30 of the previous day in UTC, so a date taken in UTC
    // would read 2026.03.04.
    const qint64 earlyMorning =
        QDateTime(QDate(2026, 3, 5), QTime(0, 30), Qt::LocalTime).toMSecsSinceEpoch();
    const QByteArray early = QByteArray::number(earlyMorning);
    QTest::newRow("local date, padded") << (R"({"validUntil":)" + early + "}") << "2026.03.05";
    QTest::newRow("numeric text") << (R"({"validUntil":")" + early + R"("})") << "2026.03.05";
    // Adding ".6" to the number one below gives earlyMorning minus 0.4, a JSON number with a
    // fraction, which must still give the same date.
    QTest::newRow("fraction rounds")
        << (R"({"validUntil":)" + QByteArray::number(earlyMorning - 1) + ".6}") << "2026.03.05";
    QTest::newRow("zero") << QByteArray(R"({"validUntil":0})") << "长期有效";
    QTest::newRow("negative") << QByteArray(R"({"validUntil":-5})") << "长期有效";
    QTest::newRow("word") << QByteArray(R"({"validUntil":"soon"})") << "长期有效";
    QTest::newRow("missing") << QByteArray("{}") << "长期有效";
    // Here the entitlement itself is a number. It is not taken as the end time, although it would
    // be a plausible one.
    QTest::newRow("not an object") << QByteArray("1800000000000") << "长期有效";
    // 1e300 does not fit in a 64-bit count of milliseconds, so it has to be caught before it is
    // turned into a date.
    QTest::newRow("beyond the calendar") << QByteArray(R"({"validUntil":1e300})") << "长期有效";
}

void CatalogueParsingTest::validityText()
{
    QFETCH(QByteArray, entitlement);
    QFETCH(QString, expected);
    QCOMPARE(courseValidityText(Json::parse(entitlement.toStdString())), expected);
    Json course = {{"entitlement", Json::parse(entitlement.toStdString())}};
    // The same entitlement goes through parseCourse as well, so the record's text and the direct
    // call have to agree.
    QCOMPARE(parseCourse(course).validUntilText, expected);
}

// The expected values follow one rule. A completed lesson counts 1; another counts the smaller of
// position / duration and 2.2 * watched / duration, held to at most 1. The course value is the
// average over its lessons.
void CatalogueParsingTest::courseProgress_data()
{
    QTest::addColumn<QByteArray>("lessons");
    QTest::addColumn<double>("expected");

    QTest::newRow("completed counts whatever the position")
        << QByteArray(R"([{"progress":{"completed":true,"positionMs":0,"durationMs":0}}])") << 1.0;
    // The position alone would give 1.0, but the watched time backs only 30000 / 90000 * 2.2,
    // about 0.733, and the smaller value counts.
    QTest::newRow("end position backed by a third of the duration")
        << QByteArray(R"([{"progress":{"positionMs":90000,"durationMs":90000,"totalWatchMs":30000}}])")
        << 30000.0 / 90000.0 * 2.2;
    // Watched time gives 2.2 and the position 0.5, so the position is the limit. The text "90000"
    // is accepted as a number.
    QTest::newRow("watched time backs the whole position")
        << QByteArray(R"([{"progress":{"positionMs":45000,"durationMs":90000,"watchMs":"90000"}}])")
        << 0.5;
    QTest::newRow("non-numeric totalWatchMs falls back to watchMs")
        << QByteArray(R"([{"progress":{"positionMs":90000,"durationMs":90000,"totalWatchMs":"n/a","watchMs":90000}}])")
        << 1.0;
    // The text "0" is a valid number, so it is used and the 90000 in watchMs is not consulted. In
    // the row above "n/a" is no number, which brings watchMs in.
    QTest::newRow("numeric totalWatchMs wins over watchMs")
        << QByteArray(R"([{"progress":{"positionMs":90000,"durationMs":90000,"totalWatchMs":"0","watchMs":90000}}])")
        << 0.0;
    // The offline lesson adds to both sum and count although it is missing from the lesson list.
    // The empty object counts as an unwatched lesson and "x" is ignored: (1 + 1 + 0) / 3.
    QTest::newRow("offline lesson stays in the denominator")
        << QByteArray(R"([{"progress":{"completed":true}},{"status":"offline","progress":{"completed":true}},{},"x"])")
        << 2.0 / 3.0;
    // A zero duration has to be caught before the division.
    QTest::newRow("no duration counts nothing")
        << QByteArray(R"([{"progress":{"positionMs":500,"durationMs":0,"watchMs":500}}])") << 0.0;
    // With no lesson left to show, progress is 0 even though the deleted one was completed.
    QTest::newRow("every lesson withdrawn")
        << QByteArray(R"([{"status":"deleted","progress":{"completed":true}}])") << 0.0;
    // Position gives 200 / 100 = 2 and watched time 22, so the smaller one is still above 1 and
    // has to be cut.
    QTest::newRow("position beyond the end is clamped")
        << QByteArray(R"([{"progress":{"positionMs":200,"durationMs":100,"watchMs":1000}}])") << 1.0;
}

void CatalogueParsingTest::courseProgress()
{
    QFETCH(QByteArray, lessons);
    QFETCH(double, expected);
    Json course = {{"lessons", Json::parse(lessons.toStdString())}};
    // Fractions such as 2/3 are not exact in a double, so the values are compared within a small
    // tolerance; the message shows the value obtained.
    QVERIFY2(qAbs(parseCourse(course).progress - expected) < 1e-9,
             qPrintable(QString::number(parseCourse(course).progress)));
}

void CatalogueParsingTest::classLabel_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("expected");

    // The first candidate is a placeholder and the second has outer blanks, so the rows using this
    // list show both skipping and trimming.
    const QStringList schools{"岚舟教育", " 某大学 "};
    QTest::newRow("placeholder school skipped") << "27考研班" << schools << "某大学 · 27考研班";
    // A placeholder class next to a real school becomes 学习班级. With no real school either, as in
    // the last row, the whole label is replaced.
    QTest::newRow("placeholder class") << "课程" << schools << "某大学 · 学习班级";
    // The school is not put in front when the class name already contains it.
    QTest::newRow("class already names the school") << "某大学27考研班" << schools << "某大学27考研班";
    QTest::newRow("only class") << " 27考研班 " << QStringList{"目标院校", ""} << "27考研班";
    QTest::newRow("neither") << "默认班级" << QStringList{"院校待同步"} << "我的学习班级";
}

void CatalogueParsingTest::classLabel()
{
    QFETCH(QString, className);
    QFETCH(QStringList, candidates);
    QFETCH(QString, expected);
    QCOMPARE(::classLabel(className, candidates), expected);
}

void CatalogueParsingTest::displayTitleUsesAgreedGroupSchool()
{
    // The groups g1 and g2 agree once the blanks are trimmed. The group g3 names no school and
    // does not count as a disagreement.
    const CourseRecord agreed = parseCourse(json(R"({"className": "一班",
        "serviceGroups": [{"id": "g1", "schoolName": "甲大学"}, {"id": "g2", "schoolName": " 甲大学 "},
                          {"id": "g3"}]})"));
    QCOMPARE(displayTitle(agreed), "甲大学 · 一班");
    // Two different schools give no clear answer, so neither is shown and the class stands alone.
    const CourseRecord disagreed = parseCourse(json(R"({"className": "一班",
        "serviceGroups": [{"schoolName": "甲大学"}, {"schoolName": "乙大学"}]})"));
    QCOMPARE(displayTitle(disagreed), "一班");
    // The course's own target school wins over the one its groups agree on.
    const CourseRecord targeted = parseCourse(json(R"({"className": "一班", "targetSchoolName": "丙大学",
        "serviceGroups": [{"schoolName": "甲大学"}]})"));
    QCOMPARE(displayTitle(targeted), "丙大学 · 一班");
}

void CatalogueParsingTest::courseLabel_data()
{
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // An own name is trimmed and used whatever the index and count are.
    QTest::newRow("own name") << " 冲刺班 " << 2 << 5 << "冲刺班";
    // A lone course needs no number to tell it apart, so its label stays empty.
    QTest::newRow("single course") << "" << 0 << 1 << "";
    QTest::newRow("first of several") << "" << 0 << 3 << "课程 1";
    // The index starts at 0 and the label at 1, so index 2 reads "课程 3".
    QTest::newRow("third of several") << "" << 2 << 3 << "课程 3";
}

void CatalogueParsingTest::courseLabel()
{
    QFETCH(QString, ownName);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, expected);
    CourseRecord course;
    course.studentCourseName = ownName;
    QCOMPARE(::courseLabel(course, index, count), expected);
}

QTEST_GUILESS_MAIN(CatalogueParsingTest)
#include "tst_catalogue_parsing.moc"
