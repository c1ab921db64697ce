#pragma once

#include "catalogue/lesson_record.h"
#include "catalogue/material_record.h"
#include "catalogue/service_group_record.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// One course of the signed-in account with its lessons, materials and service groups, and
// the texts every screen shows for it.
struct CourseRecord
{
    QString title = QStringLiteral("岚舟教育课程");
    QString summaryLine;
    QString currentLessonText;
    QString validUntilText = QStringLiteral("长期有效");
    double progress = 0.0;
    QString courseId;
    QString productId;
    QString schoolId;
    QString schoolName = QStringLiteral("岚舟教育");
    QString classId;
    QString className;
    QString targetSchoolId;
    QString targetSchoolName;
    QString majorId;
    QString majorName;
    QString directionId;
    QString directionName;
    QStringList directionIds;
    QString cohort;
    QString subject;
    QString studentCourseName;
    QString teacher = QStringLiteral("岚舟教育教研组");
    QList<LessonRecord> lessons;
    QList<MaterialRecord> materials;
    QStringList serviceItems;
    QList<ServiceGroupRecord> serviceGroups;
    QString firstLessonPlayUrl;
    QString firstLessonStreamUrl;

    // A copy with another lesson list; every other field, derived texts included, is kept.
    CourseRecord withLessons(QList<LessonRecord> newLessons) const;

    // Both denote the same course: the same record, or this one has a course id and the
    // other carries the same id.
    bool isSameCourse(const CourseRecord &other) const;

    static CourseRecord fromJson(const Json &course);

    bool operator==(const CourseRecord &) const = default;
};

CourseRecord parseCourse(const Json &course);
// One record per object element of an array, in order; anything but an array gives none.
QList<CourseRecord> parseCourses(const Json &value);

// "长期有效" unless the entitlement is an object whose validUntil is a positive time in
// milliseconds, which is written as the local date "2026.03.05".
QString courseValidityText(const Json &entitlement);

// The share of a course's raw lessons that has been studied, 0..1. A lesson counts by its
// position only as far as its watched time backs it: watching 1/2.2 of the duration is
// enough for a position at the end to count fully.
double courseProgress(const Json &rawLessons);

// A subject that is only a placeholder ("公共课", "课程" …) reads as empty.
QString cleanSubject(const QString &subject);
