#include "playback/player_controls.h"

#include "playback/ab_repeat.h"
#include "playback/full_screen_session.h"
#include "playback/picture_settings.h"
#include "playback/playback_logging.h"
#include "playback/player_engine_controller.h"
#include "playback/speed_boost.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

PlayerControls::PlayerControls(Layer layer, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_layer(layer)
    , m_deps(dependencies)
    , m_hint(m_deps.clock)
    , m_positionBar(static_cast<PositionBarModel::Track &>(*this), m_deps.clock)
    , m_autoHide(m_deps.clock, autoHideDelay)
    , m_swipe(m_deps.clock)
{
    connect(&m_autoHide, &ClockTimer::timeout, this, &PlayerControls::onAutoHide);
    connect(&m_deps.player, &PlayerEngineController::statusChanged, this,
            &PlayerControls::onPlayStateChanged);
    connect(&m_deps.player, &PlayerEngineController::positionChanged, &m_positionBar,
            &PositionBarModel::trackChanged);
    // A drag of the bar keeps the controls, whose hiding would end it; its end restarts their time.
    connect(&m_positionBar, &PositionBarModel::draggingChanged, this, &PlayerControls::restartAutoHide);
    connect(&m_deps.repeat, &AbRepeat::notice, &m_hint,
            [this](const QString &text) { m_hint.show(GestureHint::Icon::Repeat, text); });
    m_wasPlaying = m_deps.player.playing();
    m_positionBar.trackChanged();
}

QString PlayerControls::moreLabel() const
{
    return m_layer == Layer::FullScreen && m_pinned ? QStringLiteral("收起") : QStringLiteral("更多");
}

// ---------------------------------------------------------------------------------------
// Showing and hiding

void PlayerControls::toggleControls()
{
    if (m_visible) {
        setVisibility(false, false);
        m_autoHide.stop();
    } else {
        setVisibility(true, m_pinned);
        restartAutoHide();
    }
}

void PlayerControls::toggleMorePanel()
{
    setVisibility(true, !m_pinned);
    restartAutoHide();
}

void PlayerControls::showWithoutPanel()
{
    setVisibility(true, false);
    restartAutoHide();
}

void PlayerControls::setHeldOpen(bool held)
{
    m_heldOpen = held;
    restartAutoHide();
}

void PlayerControls::setPressHeld(bool held)
{
    m_pressHeld = held;
    restartAutoHide();
}

void PlayerControls::noteInteraction()
{
    restartAutoHide();
}

bool PlayerControls::held() const
{
    return m_heldOpen || m_pressHeld || m_positionBar.dragging();
}

void PlayerControls::takeOver(const PlayerControls &other)
{
    setVisibility(other.m_visible, other.m_pinned);
    restartAutoHide();
}

void PlayerControls::dismiss()
{
    m_autoHide.stop();
    m_hint.clear();
    m_positionBar.reset();
    closeSpeedMenu();
}

void PlayerControls::setVisibility(bool visible, bool pinned)
{
    if (visible == m_visible && pinned == m_pinned)
        return;
    m_visible = visible;
    m_pinned = pinned;
    emit visibilityChanged();
}

void PlayerControls::restartAutoHide()
{
    m_autoHide.stop();
    if (m_visible && !m_pinned && !held() && m_deps.player.playing())
        m_autoHide.start();
}

void PlayerControls::onAutoHide()
{
    if (m_deps.player.playing() && !m_pinned && !held())
        setVisibility(false, false);
}

void PlayerControls::onPlayStateChanged()
{
    const bool playing = m_deps.player.playing();
    if (playing == std::exchange(m_wasPlaying, playing))
        return;
    // Resuming starts the time to hide; a pause keeps the controls up.
    if (playing)
        restartAutoHide();
    else
        m_autoHide.stop();
}

void PlayerControls::showAfterInput()
{
    if (m_layer == Layer::FullScreen)
        setVisibility(true, m_pinned);
    restartAutoHide();
}

// ---------------------------------------------------------------------------------------
// The position bar's track

double PlayerControls::playedPart() const
{
    return m_deps.player.barFraction();
}

qint64 PlayerControls::durationMs() const
{
    return m_deps.player.engineDurationMs();
}

void PlayerControls::beginDrag()
{
    m_deps.player.seek()->beginDrag();
}

void PlayerControls::updateDrag(double fraction)
{
    m_deps.player.seek()->updateDrag(fraction);
}

void PlayerControls::endDrag(double fraction)
{
    m_deps.player.seek()->endDrag(fraction);
}

// ---------------------------------------------------------------------------------------
// Playing, seeking, volume and brightness

void PlayerControls::togglePlay()
{
    m_deps.player.requestTogglePlay();
    restartAutoHide();
}

void PlayerControls::stepBackward()
{
    m_deps.player.seek()->stepBackward();
    restartAutoHide();
}

void PlayerControls::stepForward()
{
    m_deps.player.seek()->stepForward();
    restartAutoHide();
}

void PlayerControls::verticalDrag(double x, double width, double dy)
{
    if (!std::isfinite(dy) || std::abs(dy) < 1)
        return;
    const double delta = std::clamp(-dy / dragPixelsPerUnit, -dragStepLimit, dragStepLimit);
    if (x < width / 2)
        adjustBrightness(delta);
    else
        adjustVolume(delta);
}

void PlayerControls::startSwipe(double x)
{
    m_swipe.start(x);
}

void PlayerControls::moveSwipe(double x)
{
    m_swipe.add(x);
}

void PlayerControls::endSwipe(double x)
{
    m_swipe.add(x);
    fling(m_swipe.speed());
}

void PlayerControls::fling(double velocity)
{
    if (!std::isfinite(velocity) || std::abs(velocity) < flingSpeed())
        return;
    if (velocity > 0)
        stepForward();
    else
        stepBackward();
    showAfterInput();
}

void PlayerControls::adjustVolume(double delta)
{
    const double volume = std::clamp(m_deps.player.volume() + delta, 0.0, 1.0);
    m_deps.player.setVolume(volume);
    m_hint.show(volume <= 0.01 ? GestureHint::Icon::VolumeOff : GestureHint::Icon::Volume,
                QStringLiteral("音量 %1%").arg(std::lround(volume * 100)));
    restartAutoHide();
}

void PlayerControls::adjustBrightness(double delta)
{
    m_hint.show(GestureHint::Icon::Brightness, m_deps.picture.adjustBrightness(delta));
    restartAutoHide();
}

// ---------------------------------------------------------------------------------------
// Long press and rates

void PlayerControls::pressBoost()
{
    m_deps.boost.start();
}

void PlayerControls::slideBoost(double dx)
{
    if (dx > boostLockDistance)
        m_deps.boost.lock();
}

void PlayerControls::releaseBoost()
{
    m_deps.boost.end(false);
}

void PlayerControls::openSpeedMenu()
{
    if (m_deps.boost.locked()) {
        m_deps.boost.end(true);
        return;
    }
    if (m_deps.boost.boosting() || m_speedSheetOpen)
        return;
    m_speedSheetOpen = true;
    emit speedSheetChanged();
}

void PlayerControls::closeSpeedMenu()
{
    if (!m_speedSheetOpen)
        return;
    m_speedSheetOpen = false;
    emit speedSheetChanged();
}

void PlayerControls::chooseRate(double rate)
{
    closeSpeedMenu();
    restartAutoHide();
    QCoro::connect(applyChosenRate(rate), this, [] {});
}

QCoro::Task<> PlayerControls::applyChosenRate(double rate)
{
    QPointer<PlayerControls> self(this);
    bool refused = false;
    try {
        co_await m_deps.player.setRate(rate);
    } catch (const VideoEngineError &) {
        refused = true;
    }
    if (!self)
        co_return;
    if (refused) {
        qCInfo(lcPlaybackControls) << "rate refused by the source:" << rate;
        m_hint.show(GestureHint::Icon::Warning, rateRefusedText);
        co_return;
    }
    emit rateChosen(m_deps.player.rate()->value());
}

// ---------------------------------------------------------------------------------------
// Switches, full screen, keys

void PlayerControls::cycleQuality()
{
    m_deps.picture.cycleQuality();
    restartAutoHide();
}

void PlayerControls::toggleSubtitles()
{
    m_deps.player.subtitles()->toggle();
    restartAutoHide();
}

void PlayerControls::toggleFullScreen()
{
    if (m_layer == Layer::Inline)
        m_deps.fullScreen.requestEnter();
    else
        m_deps.fullScreen.leave();
}

void PlayerControls::markSnapshot()
{
    restartAutoHide();
    emit snapshotRequested();
}

void PlayerControls::stepRepeat()
{
    restartAutoHide();
    m_deps.repeat.step();
}

bool PlayerControls::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Question:
        emit shortcutsRequested();
        return true;
    case Qt::Key_R:
        stepRepeat();
        break;
    case Qt::Key_Space:
        togglePlay();
        break;
    case Qt::Key_Left:
        stepBackward();
        break;
    case Qt::Key_Right:
        stepForward();
        break;
    case Qt::Key_S:
        toggleSubtitles();
        break;
    case Qt::Key_B:
        markSnapshot();
        break;
    case Qt::Key_D:
        emit danmakuToggleRequested();
        break;
    case Qt::Key_F:
        toggleFullScreen();
        return true;
    case Qt::Key_Escape:
        if (m_layer != Layer::FullScreen)
            return false;
        toggleFullScreen();
        return true;
    default:
        return false;
    }
    showAfterInput();
    return true;
}
