#include "screens/study_session.h"

#include "core/message_bar.h"

StudySession::StudySession(PlayerEngineController::Dependencies deps, const CourseRecord &course,
                           QObject *parent)
    : QObject(parent)
    , m_messages(deps.messages)
    , m_player(deps)
    , m_controls({deps.clock, m_player, deps.policy, deps.device, deps.messages})
    , m_panel(course, deps.catalogue, m_player)
{
}

void StudySession::showInteractionsLater()
{
    m_messages.show(interactionsLaterText);
}

void StudySession::showDanmakuLater()
{
    m_messages.show(danmakuLaterText);
}
