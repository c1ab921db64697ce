#include "screens/study_session.h"

StudySession::StudySession(PlayerEngineController::Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_player(deps)
    , m_controls({deps.clock, m_player, deps.policy, deps.device, deps.messages})
{
}
