#pragma once

#include "catalogue/lesson_record.h"
#include "screens/row_list_model.h"

#include <QtQml/qqmlregistration.h>

class PlayerEngineController;

// The lessons of an open study page as its lesson lists show them (the side panel's "目录"
// and the full-screen schedule), one row per lesson id, updated in place. Roles: title,
// heading (the group name where it changes from the lesson before, else ""), detail
// ("授权后解锁", or the duration text, " · " and the lesson's state), percent (0..100),
// locked, current, coverUrl ("" unless an https address with a host).
class LessonListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a StudyPanel")
    // "N 节课".
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole,
        HeadingRole,
        DetailRole,
        PercentRole,
        LockedRole,
        CurrentRole,
        CoverUrlRole,
    };

    explicit LessonListModel(const PlayerEngineController &player, QObject *parent = nullptr);

    QString countText() const;

    // 100 for a completed lesson, else the saved position's share of the saved duration,
    // floored and limited to 0..99; 0 without a saved duration.
    static int percentOf(const LessonRecord &lesson);
    // A lesson that is not published is locked.
    static bool isLocked(const LessonRecord &lesson) { return !lesson.published; }
    static QString detailOf(const LessonRecord &lesson);

private:
    void refresh();

    const PlayerEngineController &m_player;
};
