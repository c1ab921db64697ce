#pragma once

#include "playback/player_engine_controller.h"
#include "playback/study_controls.h"
#include "screens/study_panel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The objects of one open study page: the lesson playback, the controls over it and the
// panel around it. The page gets it from StudyPages and hands it back when it goes away.
class StudySession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by StudyPages")
    Q_PROPERTY(PlayerEngineController *player READ player CONSTANT)
    Q_PROPERTY(StudyControls *controls READ controls CONSTANT)
    Q_PROPERTY(StudyPanel *panel READ panel CONSTANT)
public:
    static inline const QString interactionsLaterText =
        QStringLiteral("课堂互动即将开放，当前版本暂不支持");
    static inline const QString danmakuLaterText = QStringLiteral("课堂弹幕即将开放，当前版本暂不支持");

    StudySession(PlayerEngineController::Dependencies playerDependencies, const CourseRecord &course,
                 QObject *parent = nullptr);

    PlayerEngineController *player() { return &m_player; }
    StudyControls *controls() { return &m_controls; }
    StudyPanel *panel() { return &m_panel; }

    // The interaction chip and the danmaku field say that their features arrive later.
    Q_INVOKABLE void showInteractionsLater();
    Q_INVOKABLE void showDanmakuLater();

private:
    MessageBar &m_messages;
    PlayerEngineController m_player;
    StudyControls m_controls;
    StudyPanel m_panel;
};
