/*
 * Builds the headings under which a course is shown, treating stock school and class names as if
 * they were missing. displayTitle gathers school candidates in order of preference and hands them
 * to classLabel, which picks the first usable one and joins it with the class name. courseLabel
 * works apart from these, from the student's own course name and the course's position.
 */
#include "catalogue/course_labels.h"

#include "catalogue/course_record.h"

namespace {

bool isSchoolPlaceholder(const QString &school)
{
    static const QStringList placeholders = {
        QStringLiteral("岚舟教育"), QStringLiteral("通信电子院校"), QStringLiteral("课程院校"),
        QStringLiteral("目标院校"), QStringLiteral("通用院校"),     QStringLiteral("院校待同步")};
    return placeholders.contains(school);
}

bool isClassPlaceholder(const QString &className)
{
    static const QStringList placeholders = {
        QStringLiteral("课程班级"), QStringLiteral("班级课程"), QStringLiteral("默认班级"),
        QStringLiteral("课程"), QStringLiteral("班级")};
    return placeholders.contains(className);
}

} // namespace

QString classLabel(const QString &className, const QStringList &schoolCandidates)
{
    QString school;
    for (const QString &candidate : schoolCandidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty() && !isSchoolPlaceholder(trimmed)) {
            school = trimmed;
            break;
        }
    }
    QString klass = className.trimmed();
    if (isClassPlaceholder(klass))
        klass.clear();

    // A class name that already holds the school is used alone, so the school isn't written twice:
    // 甲校 with 甲校一班 stays "甲校一班", with 一班 it becomes "甲校 · 一班".
    if (!school.isEmpty() && !klass.isEmpty())
        return klass.contains(school) ? klass : school + QStringLiteral(" · ") + klass;
    if (!school.isEmpty())
        return school + QStringLiteral(" · 学习班级");
    if (klass.isEmpty())
        return QStringLiteral("我的学习班级");
    return klass;
}

QString displayTitle(const CourseRecord &course)
{
    QStringList candidates = {course.targetSchoolName, course.schoolName};
    QString groupSchool;
    bool agreed = true;
    for (const ServiceGroupRecord &group : course.serviceGroups) {
        const QString school = group.schoolName.trimmed();
        // A group without a school neither sets the common school nor breaks the agreement.
        if (school.isEmpty())
            continue;
        if (groupSchool.isEmpty())
            groupSchool = school;
        else if (school != groupSchool)
            agreed = false;
    }
    // Appended last, so it counts only when neither of the course's own schools is usable.
    if (agreed && !groupSchool.isEmpty())
        candidates.append(groupSchool);
    return classLabel(course.className, candidates);
}

QString courseLabel(const CourseRecord &course, qsizetype index, qsizetype count)
{
    const QString own = course.studentCourseName.trimmed();
    if (!own.isEmpty())
        return own;
    if (count < 2)
        return {};
    return QStringLiteral("课程 ") + QString::number(index + 1);
}
