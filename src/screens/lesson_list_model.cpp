/*
 * Builds one row per lesson of the player, with its heading, state text, percentage and cover
 * address. The rows are rebuilt when the model is made and again on each lessonChanged signal,
 * which also moves the current mark. The percentage and the detail text come from the same static
 * helpers, so a row's number and wording agree.
 */
#include "screens/lesson_list_model.h"

#include "playback/player_engine_controller.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// Passes an address on unchanged or drops it: one with the http scheme, or https without a host,
// gives an empty string.
QString safeCoverUrl(const QString &address)
{
    const QUrl cover(address);
    const bool safe = cover.isValid() && cover.scheme() == QLatin1String("https") && !cover.host().isEmpty();
    return safe ? address : QString();
}

} // namespace

LessonListModel::LessonListModel(const PlayerEngineController &player, QObject *parent)
    : RowListModel({"title", "heading", "detail", "percent", "locked", "current", "coverUrl"}, parent)
    , m_player(player)
{
    // Later changes arrive by signal; the direct call below fills the list for the lesson already
    // open.
    connect(&player, &PlayerEngineController::lessonChanged, this, &LessonListModel::refresh);
    refresh();
}

QString LessonListModel::countText() const
{
    return QStringLiteral("%1 节课").arg(count());
}

int LessonListModel::percentOf(const LessonRecord &lesson)
{
    if (lesson.completed)
        return 100;
    const qint64 duration = lesson.savedDuration.count();
    if (duration <= 0)
        return 0;
    // Flooring and the cap at 99 keep 100 for completed lessons: 599 of 600 gives 99.8 and so 99,
    // and a position past the duration also gives 99.
    const double share = std::floor(double(lesson.savedPosition.count()) / double(duration) * 100.0);
    return int(std::clamp(share, 0.0, 99.0));
}

QString LessonListModel::detailOf(const LessonRecord &lesson)
{
    if (isLocked(lesson))
        return QStringLiteral("授权后解锁");
    QString state;
    // Completion is tested first, so a finished lesson whose position is back at 0 still reads as
    // completed. A started lesson without a saved duration reads 0%.
    if (lesson.completed)
        state = QStringLiteral("已完成 100%");
    else if (lesson.savedPosition.count() == 0)
        state = QStringLiteral("未学");
    else
        state = QStringLiteral("学习中 %1%").arg(percentOf(lesson));
    // The separator stays when the lesson has no duration text.
    return lesson.durationText + QStringLiteral(" · ") + state;
}

void LessonListModel::refresh()
{
    const QList<LessonRecord> &lessons = m_player.lessons();
    const int current = m_player.lessonIndex();
    QList<Row> rows;
    rows.reserve(lessons.size());
    for (int index = 0; index < lessons.size(); ++index) {
        const LessonRecord &lesson = lessons.at(index);
        // Compares with the previous lesson only: groups A, A, B, A give the headings A, "", B, A,
        // so a group that returns later is headed again.
        const bool headingChanges = index == 0 || lessons.at(index - 1).groupName != lesson.groupName;
        rows.append({lesson.lessonId,
                     {lesson.title, headingChanges ? lesson.groupName : QString(), detailOf(lesson),
                      percentOf(lesson), isLocked(lesson), index == current, safeCoverUrl(lesson.coverUrl)}});
    }
    replaceRows(rows);
}
