/*
 * Builds a CourseRecord from a backend course object and derives the texts and the progress figure
 * stored with it. CourseRecord::fromJson takes most text fields from the course first and from its
 * entitlement second, and hands the lists to the lesson, material and service group parsers. The
 * derived fields are computed once, after the fields they draw on, and withLessons doesn't
 * recompute them. Progress is worked out from the raw lesson JSON, because it needs the watched
 * time, which a LessonRecord doesn't hold.
 */
#include "catalogue/course_record.h"

#include "core/tolerant_readers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Times beyond this (the largest date a calendar library commonly supports) are treated as
// having no end.
constexpr double latestValidUntilMs = 8.64e15;

// Lessons count fully once the watched time reaches 1/2.2 of their duration.
constexpr double watchFactor = 2.2;

// Gives one lesson's share of progress, 0..1, as the smaller of the position reached and the
// position that the watched time backs. With a duration of 600000 ms, a position of 480000 and
// 120000 watched, the position gives 0.8 and the backing 0.2 * 2.2 = 0.44, so the lesson counts
// 0.44.
double lessonContribution(const Json &lesson)
{
    const Json &progress = fieldOf(lesson, "progress");
    if (!progress.is_object())
        return 0.0;
    if (isTrue(progress, "completed"))
        return 1.0;
    const double duration = readNumber(fieldOf(progress, "durationMs"));
    // Written as a negation so that NaN is turned away together with zero and negative durations,
    // before the divisions below.
    if (!(duration > 0.0))
        return 0.0;
    const double position =
        std::clamp(readNumber(fieldOf(progress, "positionMs")) / duration, 0.0, 1.0);
    // totalWatchMs wins whenever it holds a number, zero included; watchMs is read only otherwise.
    const Json &totalWatch = fieldOf(progress, "totalWatchMs");
    const double watched = holdsNumber(totalWatch) ? readNumber(totalWatch)
                                                   : readNumber(fieldOf(progress, "watchMs"));
    const double backed = std::clamp(watched / duration * watchFactor, 0.0, 1.0);
    return std::min(position, backed);
}

QString joinNonEmpty(std::initializer_list<QString> parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(separator);
}

} // namespace

CourseRecord CourseRecord::withLessons(QList<LessonRecord> newLessons) const
{
    CourseRecord copy = *this;
    copy.lessons = std::move(newLessons);
    return copy;
}

bool CourseRecord::isSameCourse(const CourseRecord &other) const
{
    // Once this record has an id, the id alone decides, even if other fields differ. Without one,
    // the full field comparison applies, so a changed progress already makes two records
    // different.
    if (!courseId.isEmpty())
        return courseId == other.courseId;
    return this == &other || *this == other;
}

CourseRecord CourseRecord::fromJson(const Json &course)
{
    const Json &entitlement = objectOf(course, "entitlement");
    const auto text = [&](const char *key, const QString &fallback = {}) {
        return firstText({{course, key}, {entitlement, key}}, fallback);
    };

    CourseRecord record;
    record.title = text("title", record.title);
    // The id key is tried on both objects before courseId, so an entitlement's id wins over the
    // course's own courseId.
    record.courseId = firstText({{course, "id"},
                                 {entitlement, "id"},
                                 {course, "courseId"},
                                 {entitlement, "courseId"}});
    record.productId = text("productId");
    record.schoolId = text("schoolId");
    record.schoolName = text("schoolName", record.schoolName);
    record.classId = text("classId");
    record.className = text("className");
    record.targetSchoolId = text("targetSchoolId");
    record.targetSchoolName = text("targetSchoolName");
    record.majorId = text("majorId");
    record.majorName = text("majorName");
    record.directionId = text("directionId");
    record.directionName = text("directionName");
    // The lists are not merged: the entitlement's directions count only when the course gives
    // none.
    record.directionIds = readTextList(fieldOf(course, "directionIds"));
    if (record.directionIds.isEmpty())
        record.directionIds = readTextList(fieldOf(entitlement, "directionIds"));
    record.cohort = text("cohort");
    record.subject = cleanSubject(text("subject"));
    record.studentCourseName = firstText({{course, "studentCourseName"},
                                          {entitlement, "studentCourseName"},
                                          {entitlement, "appDisplayName"}});
    // Kept apart from record.teacher, so that summaryLine below leaves the teacher out when none
    // was sent instead of showing the default.
    const QString teacherText = text("teacher");
    record.teacher = teacherText.isEmpty() ? record.teacher : teacherText;

    const Json &rawLessons = fieldOf(course, "lessons");
    record.lessons = parseLessons(rawLessons);
    record.materials = parseMaterials(fieldOf(course, "materials"));
    record.serviceItems = readTextList(fieldOf(course, "serviceItems"));
    record.serviceGroups = parseServiceGroups(fieldOf(course, "serviceGroups"));

    record.summaryLine =
        joinNonEmpty({record.subject, teacherText, record.className}, QStringLiteral(" · "));
    if (record.lessons.isEmpty()) {
        record.currentLessonText = QStringLiteral("当前课节：课程目录已同步");
    } else {
        const LessonRecord &first = record.lessons.constFirst();
        record.currentLessonText = QStringLiteral("当前课节：") + first.title;
        record.firstLessonPlayUrl = first.playUrl;
        record.firstLessonStreamUrl = first.streamUrl;
    }
    // Passed on as the raw value; courseValidityText itself handles an entitlement that isn't an
    // object.
    const Json &entitlementValue = fieldOf(course, "entitlement");
    record.validUntilText = courseValidityText(entitlementValue);
    record.progress = record.lessons.isEmpty() ? 0.0 : courseProgress(rawLessons);
    return record;
}

CourseRecord parseCourse(const Json &course)
{
    return CourseRecord::fromJson(course);
}

QList<CourseRecord> parseCourses(const Json &value)
{
    QList<CourseRecord> courses;
    if (!value.is_array())
        return courses;
    courses.reserve(qsizetype(value.size()));
    for (const Json &element : value) {
        if (element.is_object())
            courses.append(CourseRecord::fromJson(element));
    }
    return courses;
}

QString courseValidityText(const Json &entitlement)
{
    const QString noEnd = QStringLiteral("长期有效");
    if (!entitlement.is_object())
        return noEnd;
    const double validUntil = readNumber(fieldOf(entitlement, "validUntil"));
    // The upper bound is checked before llround, whose result is unspecified for values a 64-bit
    // integer can't hold. NaN fails the first test and so reads as no end.
    if (!(validUntil > 0.0) || validUntil > latestValidUntilMs)
        return noEnd;
    const QDate date =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(validUntil)), Qt::LocalTime).date();
    if (!date.isValid())
        return noEnd;
    return QStringLiteral("%1.%2.%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

double courseProgress(const Json &rawLessons)
{
    if (!rawLessons.is_array())
        return 0.0;
    int counted = 0;
    double sum = 0.0;
    for (const Json &lesson : rawLessons) {
        if (!lesson.is_object())
            continue;
        // An object without progress still counts here and adds 0, so unstarted lessons lower the
        // average: 1.0, 0.44 and 0.0 give 0.48.
        ++counted;
        sum += lessonContribution(lesson);
    }
    if (counted == 0)
        return 0.0;
    return std::clamp(sum / counted, 0.0, 1.0);
}

QString cleanSubject(const QString &subject)
{
    if (subject.isEmpty())
        return subject;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // White space is removed only for the comparison: "公 共 课" reads as empty, while a real subject
    // is returned with its own spacing.
    QString compact = subject;
    compact.remove(whiteSpace);
    static const QStringList placeholders = {QStringLiteral("公共课"), QStringLiteral("通用课"),
                                             QStringLiteral("默认课"), QStringLiteral("未分类"),
                                             QStringLiteral("课程")};
    return placeholders.contains(compact) ? QString() : subject;
}
