#pragma once

#include "screens/row_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CatalogueStore;
struct CourseRecord;

// One course as the portal shows it. A default value stands for "no course".
struct CourseCard
{
    Q_GADGET
    QML_VALUE_TYPE(courseCard)
    Q_PROPERTY(bool present MEMBER present CONSTANT)
    Q_PROPERTY(QString courseId MEMBER courseId CONSTANT)
    Q_PROPERTY(QString displayTitle MEMBER displayTitle CONSTANT)
    // Its label among the account's courses; "" for none.
    Q_PROPERTY(QString courseLabel MEMBER courseLabel CONSTANT)
    // 0 to 1.
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    // "42%" and "学习进度 42%".
    Q_PROPERTY(QString progressPercent MEMBER progressPercent CONSTANT)
    Q_PROPERTY(QString progressText MEMBER progressText CONSTANT)
public:
    bool present = false;
    QString courseId;
    QString displayTitle;
    QString courseLabel;
    double progress = 0;
    QString progressPercent;
    QString progressText;

    bool operator==(const CourseCard &) const = default;
};

// The learning overview's lines for the course to continue: its first three lessons as
// duration and title (the duration "课程" when unknown), or for a course without lessons one
// line of "课程" and its current-lesson text.
class LessonLineList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of CourseList")
public:
    static constexpr qsizetype shownLessons = 3;

    explicit LessonLineList(QObject *parent = nullptr);

    // Rows of timeText and title.
    void show(const CourseRecord *course);
};

// The account's courses, in the catalogue's order, as rows of courseId, displayTitle,
// courseLabel, progress and progressText; the first one is the course to continue.
// Follows the catalogue in place.
class CourseList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogueStore *catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged REQUIRED)
    Q_PROPERTY(CourseCard continueCourse READ continueCourse NOTIFY continueCourseChanged)
    Q_PROPERTY(LessonLineList *continueLessons READ continueLessons CONSTANT)
public:
    explicit CourseList(QObject *parent = nullptr);

    CatalogueStore *catalogue() const { return m_catalogue; }
    // Set once by the view; the list follows that catalogue from then on.
    void setCatalogue(CatalogueStore *catalogue);
    CourseCard continueCourse() const { return m_continueCourse; }
    LessonLineList *continueLessons() { return &m_continueLessons; }

    // A course as a card: its label is the one it has at `index` of `count` courses.
    static CourseCard cardOf(const CourseRecord &course, qsizetype index, qsizetype count);

signals:
    void catalogueChanged();
    void continueCourseChanged();

private:
    void refresh();

    QPointer<CatalogueStore> m_catalogue;
    CourseCard m_continueCourse;
    LessonLineList m_continueLessons{this};
};
