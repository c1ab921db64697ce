#pragma once

#include "catalogue/class_rank_row.h"
#include "core/json.h"

#include <QList>
#include <QString>

// The class ranking by watched time as the backend reports it for the signed-in student.
// An immutable value; the default value is what a missing or non-object answer gives.
class ClassLearningStats
{
public:
    struct Fields
    {
        QString classId;
        QString className;
        QString courseId;
        QString courseTitle;
        int totalMembers = 0;
        int myRank = 0; // 0: not ranked
        qint64 myWatchMs = 0;
        int completedLessons = 0;
        QList<ClassRankRow> rows;
        bool operator==(const Fields &) const = default;
    };

    ClassLearningStats() = default;
    explicit ClassLearningStats(Fields fields);

    const Fields &fields() const { return m_fields; }
    QString classId() const { return m_fields.classId; }
    QString className() const { return m_fields.className; }
    QString courseId() const { return m_fields.courseId; }
    QString courseTitle() const { return m_fields.courseTitle; }
    int totalMembers() const { return m_fields.totalMembers; }
    int myRank() const { return m_fields.myRank; }
    qint64 myWatchMs() const { return m_fields.myWatchMs; }
    int completedLessons() const { return m_fields.completedLessons; }
    const QList<ClassRankRow> &rows() const { return m_fields.rows; }

    ClassLearningStats withMyWatchMs(qint64 watchMs) const;

    // The class is named or identified.
    bool isKnownClass() const;
    // The student has a rank or the class has rows.
    bool isRanked() const;
    // "第 3 名", or "待上榜" without a rank.
    QString rankText() const;
    // The own watched time for a known class, else "待同步".
    QString ownTimeText() const;

    bool operator==(const ClassLearningStats &) const = default;

private:
    Fields m_fields;
};

// Reads the classLearning object tolerantly; any other value gives empty statistics.
ClassLearningStats parseClassLearning(const Json &value);

// A classmate's name reduced to its first Chinese character (else its first letter or
// digit, upper-cased) and "同学"; "同班同学" when there is neither.
QString maskName(const Json &value);

// Watched time in whole minutes, rounded: "0 分钟", "45 分钟", "2 小时", "1 小时 30 分钟".
QString formatWatchTime(qint64 ms);
