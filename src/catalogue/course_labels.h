#pragma once

#include <QString>
#include <QStringList>

struct CourseRecord;

// The class a course belongs to as the student reads it: the school (first real candidate),
// the class name, or a neutral wording when either is only a placeholder.
QString classLabel(const QString &className, const QStringList &schoolCandidates);

// The course heading: classLabel of its class with the target school, the school and, when
// its service groups agree on one school, that school as candidates.
QString displayTitle(const CourseRecord &course);

// The student's own name for the course, else "课程 <n>" when there are several courses,
// else "". `index` counts from 0.
QString courseLabel(const CourseRecord &course, qsizetype index, qsizetype count);
