#pragma once

#include "playback/player_engine_controller.h"
#include "playback/study_controls.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The objects of one open study page: the lesson playback and the controls over it. The
// page gets it from StudyPages and hands it back when it goes away.
class StudySession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by StudyPages")
    Q_PROPERTY(PlayerEngineController *player READ player CONSTANT)
    Q_PROPERTY(StudyControls *controls READ controls CONSTANT)
public:
    StudySession(PlayerEngineController::Dependencies playerDependencies, QObject *parent = nullptr);

    PlayerEngineController *player() { return &m_player; }
    StudyControls *controls() { return &m_controls; }

private:
    PlayerEngineController m_player;
    StudyControls m_controls;
};
