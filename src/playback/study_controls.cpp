/*
 * Builds both control layers over one shared set of playback objects and passes control between
 * them as the full-screen session opens and closes.
 */
#include "playback/study_controls.h"

// Members initialise in declaration order, so the shared objects exist before either layer binds
// to them.
StudyControls::StudyControls(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_boost(deps.player, deps.policy)
    , m_fullScreen(deps.player, deps.device)
    , m_repeat(deps.player)
    , m_stage(PlayerControls::Layer::Inline,
              {deps.clock, deps.player, m_picture, m_boost, m_fullScreen, m_repeat})
    , m_fullScreenLayer(PlayerControls::Layer::FullScreen,
                        {deps.clock, deps.player, m_picture, m_boost, m_fullScreen, m_repeat})
{
    connect(&m_fullScreen, &FullScreenSession::opened, this, [this] {
        m_stage.dismiss();
        m_fullScreenLayer.takeOver(m_stage);
    });
    connect(&m_fullScreen, &FullScreenSession::left, this, [this] {
        m_fullScreenLayer.dismiss();
        m_stage.restartAutoHide();
    });
}
