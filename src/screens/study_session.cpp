/*
 * Builds the parts of one study page around a single player, and lets both control layers open the
 * same shortcut sheet.
 */
#include "screens/study_session.h"

#include "catalogue/course_labels.h"

// m_player is declared first because the controls, panel and interactions are built on it. deps is
// not moved into it, since the later initialisers still read it.
StudySession::StudySession(PlayerEngineController::Dependencies deps, const CourseRecord &course,
                           DialogService &dialogs, DanmakuPreference &danmakuPreference, QObject *parent)
    : QObject(parent)
    , m_player(deps)
    , m_controls({deps.clock, m_player, deps.policy, deps.device})
    , m_panel(course, deps.catalogue, m_player)
    , m_interactions({deps.backend, deps.account, deps.clock, deps.device, deps.messages, dialogs,
                      danmakuPreference, m_player, m_controls, displayTitle(course)})
    , m_shortcuts(deps.policy)
{
    connect(m_controls.stage(), &PlayerControls::shortcutsRequested, &m_shortcuts, &ShortcutSheet::open);
    connect(m_controls.fullScreenLayer(), &PlayerControls::shortcutsRequested, &m_shortcuts, &ShortcutSheet::open);
}
