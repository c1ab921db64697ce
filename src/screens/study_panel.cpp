/*
 * Turns the player's lesson list, index and progress into the texts and numbers around the video.
 * Title, label and teacher are fixed at construction; the rest is computed from the player on each
 * read, and the forwarded signals only tell the page to read again.
 */
#include "screens/study_panel.h"

#include "catalogue/catalogue_store.h"
#include "catalogue/course_labels.h"
#include "playback/player_engine_controller.h"

#include <algorithm>
#include <cmath>

StudyPanel::StudyPanel(const CourseRecord &course, const CatalogueStore *catalogue,
                       PlayerEngineController &player, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_lessons(player)
    , m_courseTitle(displayTitle(course))
    , m_courseLabel(catalogue ? catalogue->courseLabelInStore(course) : QString())
    , m_teacherName(teacherNameOf(course.teacher))
{
    connect(&player, &PlayerEngineController::positionChanged, this, &StudyPanel::progressChanged);
    // The completed flag belongs to a lesson, so a lesson change alters the progress even when the
    // position does not move.
    connect(&player, &PlayerEngineController::lessonChanged, this, &StudyPanel::progressChanged);
    connect(&player, &PlayerEngineController::lessonChanged, this, &StudyPanel::lessonChanged);
}

bool StudyPanel::currentCompleted() const
{
    return m_player.lessons().value(m_player.lessonIndex()).completed;
}

QString StudyPanel::percentText() const
{
    if (currentCompleted())
        return QStringLiteral("已完成 100%");
    // Rounds down and stops at 99, because only the completed flag may show 100%: 0.427 gives 42%,
    // and a lesson played to 1.0 but not yet marked completed gives 99%.
    const double percent = std::floor(m_player.progressFraction() * 100.0);
    return QStringLiteral("%1%").arg(int(std::clamp(percent, 0.0, 99.0)));
}

double StudyPanel::progressValue() const
{
    // The same ceiling as in percentText(), so the bar is not full while the text says 99%.
    return currentCompleted() ? 1.0 : std::clamp(m_player.progressFraction(), 0.0, 0.99);
}

QString StudyPanel::lessonPlaceText() const
{
    return QStringLiteral("第 %1 / %2 节").arg(m_player.lessonIndex() + 1).arg(m_player.lessons().size());
}

int StudyPanel::playableFrom(int step) const
{
    const QList<LessonRecord> &lessons = m_player.lessons();
    // Starts beside the current lesson, so that one is not returned. From index 2 with index 3
    // locked, step +1 gives 4. A step of 0 would not advance past a locked lesson.
    for (int index = m_player.lessonIndex() + step; index >= 0 && index < lessons.size(); index += step) {
        if (!LessonListModel::isLocked(lessons.at(index)))
            return index;
    }
    return -1;
}

void StudyPanel::selectLesson(int index)
{
    const QList<LessonRecord> &lessons = m_player.lessons();
    if (index < 0 || index >= lessons.size() || LessonListModel::isLocked(lessons.at(index)))
        return;
    QCoro::connect(m_player.selectLesson(index), this, [] {});
}

QString StudyPanel::teacherNameOf(const QString &teacher)
{
    const QString name = teacher.trimmed();
    // Compared after trimming, so a placeholder with stray spaces is replaced too, while a longer
    // name that contains one is kept.
    if (name.isEmpty() || name == u"负责老师" || name == u"远航哥")
        return teacherFallback;
    return name;
}

