/*
 * Repeats the stretch of a lesson between two marked points, A and B. Each step() moves the stage
 * on, from Off to Marked to Looping and back to Off, taking the points from the engine's current
 * position. While looping, the engine's change reports trigger the jump back to A. A seek outside
 * the range or a switch of lesson ends the repeat.
 */
#include "playback/ab_repeat.h"

#include "core/time_code.h"
#include "playback/player_engine_controller.h"
#include "playback/seek_control.h"

#include <algorithm>

using std::chrono::milliseconds;

AbRepeat::AbRepeat(PlayerEngineController &player, QObject *parent)
    : QObject(parent), m_player(player)
{
    connect(&m_player, &PlayerEngineController::engineChanged, this, &AbRepeat::followEngine);
    connect(&m_player, &PlayerEngineController::lessonSwitched, this, &AbRepeat::clear);
    connect(m_player.seek(), &SeekControl::targetRequested, this, &AbRepeat::onSeekRequested);
    // An engine that already exists is followed at once, without waiting for engineChanged.
    followEngine();
}

QString AbRepeat::chipText() const
{
    switch (m_stage) {
    case Stage::Off:
        return QStringLiteral("A-B 复读");
    case Stage::Marked:
        return QStringLiteral("设 B 点");
    case Stage::Looping:
        return QStringLiteral("复读 ") + rangeText();
    }
    return {};
}

QString AbRepeat::chipName() const
{
    switch (m_stage) {
    case Stage::Off:
        return QStringLiteral("设置复读起点");
    case Stage::Marked:
        return QStringLiteral("设置复读终点");
    case Stage::Looping:
        return QStringLiteral("取消复读");
    }
    return {};
}

void AbRepeat::step()
{
    const VideoEngine *engine = m_player.engine();
    if (!m_player.ready() || !engine)
        return;
    switch (m_stage) {
    case Stage::Off:
        markStart(engine->position());
        break;
    case Stage::Marked:
        markEnd(engine->position());
        break;
    case Stage::Looping:
        clear();
        emit notice(clearedText);
        break;
    }
}

void AbRepeat::clear()
{
    if (m_stage == Stage::Off)
        return;
    m_start.reset();
    m_end.reset();
    setStage(Stage::Off);
}

void AbRepeat::markStart(milliseconds position)
{
    m_start = position;
    setStage(Stage::Marked);
    emit notice(QStringLiteral("复读起点 ") + timeCode(position));
}

void AbRepeat::markEnd(milliseconds position)
{
    // B stays at least endMargin short of the duration, so the jump back comes before the file
    // ends.
    const milliseconds end = std::min(position, m_player.engine()->duration() - endMargin);
    // This also catches a B before A: with A at 60 s and B at 40 s the stage stays Marked, A is
    // kept and the next step tries again.
    if (end < *m_start + shortestRange) {
        emit notice(tooShortText);
        return;
    }
    m_end = end;
    setStage(Stage::Looping);
    emit notice(QStringLiteral("复读 ") + rangeText());
    QCoro::connect(m_player.seek()->seekTo(*m_start, false, false), this, [] {});
}

void AbRepeat::setStage(Stage stage)
{
    // Callers update the points first, because listeners to changed() may read the range at once.
    m_stage = stage;
    emit changed();
}

void AbRepeat::followEngine()
{
    disconnect(m_engineConnection);
    if (VideoEngine *engine = m_player.engine())
        m_engineConnection = connect(engine, &VideoEngine::changed, this, &AbRepeat::onEngineReport);
}

// The playing lesson reached B: back to A, with the play state kept.
void AbRepeat::onEngineReport()
{
    const VideoEngine *engine = m_player.engine();
    // Reports during a running seek are skipped, or a position still past B would start another
    // jump.
    if (m_stage != Stage::Looping || !engine || !m_player.ready() || m_player.seek()->seeking()
        || !engine->isPlaying() || engine->position() < *m_end)
        return;
    QCoro::connect(m_player.seek()->seekTo(*m_start, false, false), this, [] {});
}

void AbRepeat::onSeekRequested(milliseconds target)
{
    // Both bounds are inclusive, so a jump to A itself keeps the repeat.
    if (m_stage != Stage::Looping || (target >= *m_start && target <= *m_end))
        return;
    clear();
    emit notice(clearedText);
}

QString AbRepeat::rangeText() const
{
    if (!m_start || !m_end)
        return {};
    return timeCode(*m_start) + QLatin1Char('-') + timeCode(*m_end);
}
