#pragma once

#include "playback/player_engine_controller.h"
#include "playback/study_controls.h"
#include "screens/study_interactions.h"
#include "screens/shortcut_sheet.h"
#include "screens/study_panel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The objects of one open study page: the lesson playback, the controls over it, the panel
// around it, the lesson's interactions and the sheet of its keys. The page gets it from StudyPages and hands it
// back when it goes away.
class StudySession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by StudyPages")
    Q_PROPERTY(PlayerEngineController *player READ player CONSTANT)
    Q_PROPERTY(StudyControls *controls READ controls CONSTANT)
    Q_PROPERTY(StudyPanel *panel READ panel CONSTANT)
    Q_PROPERTY(StudyInteractions *interactions READ interactions CONSTANT)
    Q_PROPERTY(ShortcutSheet *shortcuts READ shortcuts CONSTANT)
public:
    StudySession(PlayerEngineController::Dependencies playerDependencies, const CourseRecord &course,
                 DialogService &dialogs, DanmakuPreference &danmakuPreference, QObject *parent = nullptr);

    PlayerEngineController *player() { return &m_player; }
    StudyControls *controls() { return &m_controls; }
    StudyPanel *panel() { return &m_panel; }
    StudyInteractions *interactions() { return &m_interactions; }
    ShortcutSheet *shortcuts() { return &m_shortcuts; }

private:
    PlayerEngineController m_player;
    StudyControls m_controls;
    StudyPanel m_panel;
    StudyInteractions m_interactions;
    ShortcutSheet m_shortcuts;
};
