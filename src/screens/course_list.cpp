/*
 * Turns the catalogue's course records into list rows, plus a card and lesson lines for the first
 * course. Setting the catalogue connects its coursesChanged signal to refresh() and runs one
 * refresh at once. A refresh rebuilds the rows, then the card, then the lesson lines, so all three
 * come from the same course list.
 */
#include "screens/course_list.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/course_labels.h"

namespace {

const QString courseWord = QStringLiteral("课程");

} // namespace

LessonLineList::LessonLineList(QObject *parent)
    : RowListModel({"timeText", "title"}, parent)
{
}

void LessonLineList::show(const CourseRecord *course)
{
    QList<Row> rows;
    if (course && course->lessons.isEmpty())
        rows.append({QStringLiteral("current"), {courseWord, course->currentLessonText}});
    // A null course skips both branches and leaves the list empty; with five lessons the bound is
    // min(3, 5), giving rows 0, 1 and 2.
    for (qsizetype index = 0; course && index < std::min(shownLessons, course->lessons.size()); ++index) {
        const LessonRecord &lesson = course->lessons.at(index);
        rows.append({QString::number(index),
                     {lesson.durationText.isEmpty() ? courseWord : lesson.durationText, lesson.title}});
    }
    replaceRows(rows);
}

CourseList::CourseList(QObject *parent)
    : RowListModel({"courseId", "displayTitle", "courseLabel", "progress", "progressText"}, parent)
{
}

void CourseList::setCatalogue(CatalogueStore *catalogue)
{
    // Ignores null, and any further catalogue while the first is alive, so refresh() is connected
    // once.
    if (m_catalogue || !catalogue)
        return;
    m_catalogue = catalogue;
    connect(catalogue, &CatalogueStore::coursesChanged, this, &CourseList::refresh);
    emit catalogueChanged();
    refresh();
}

CourseCard CourseList::cardOf(const CourseRecord &course, qsizetype index, qsizetype count)
{
    CourseCard card;
    card.present = true;
    card.courseId = course.courseId;
    card.displayTitle = displayTitle(course);
    card.courseLabel = courseLabel(course, index, count);
    card.progress = course.progress;
    // Rounds to the nearest whole percent: a progress of 0.426 becomes 42.6 and then "43%".
    card.progressPercent = QString::number(qRound(course.progress * 100)) + QLatin1Char('%');
    card.progressText = QStringLiteral("学习进度 ") + card.progressPercent;
    return card;
}

void CourseList::refresh()
{
    const QList<CourseRecord> &courses = m_catalogue->courses();
    QList<Row> rows;
    rows.reserve(courses.size());
    for (qsizetype index = 0; index < courses.size(); ++index) {
        const CourseCard card = cardOf(courses.at(index), index, courses.size());
        rows.append({card.courseId,
                     {card.courseId, card.displayTitle, card.courseLabel, card.progress, card.progressText}});
    }
    replaceRows(rows);

    const CourseCard first = courses.isEmpty() ? CourseCard() : cardOf(courses.first(), 0, courses.size());
    // The signal goes out only when a card field differs; the lesson lines are rebuilt regardless,
    // since lessons can change while the card stays equal.
    if (first != m_continueCourse) {
        m_continueCourse = first;
        emit continueCourseChanged();
    }
    m_continueLessons.show(courses.isEmpty() ? nullptr : &courses.first());
}
