/*
 * Turns pointer input into a shown value and a thinned-out stream of drag commands, and feeds the
 * played part back into the bar. press, move and release lead to the track's beginDrag, updateDrag
 * and endDrag in that order. A moved value waits in m_unsent until either delay timer fires, and
 * m_released holds the thumb until trackChanged reports a close enough position or the hold timer
 * runs out.
 */
#include "playback/position_bar_model.h"

#include "core/time_code.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double boundedValue(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

} // namespace

PositionBarModel::PositionBarModel(Track &track, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_track(track)
    , m_quietTimer(clock, quietDelay)
    , m_longestTimer(clock, longestDelay)
    , m_holdTimer(clock, holdLimit)
{
    connect(&m_quietTimer, &ClockTimer::timeout, this, &PositionBarModel::passUnsentValueOn);
    connect(&m_longestTimer, &ClockTimer::timeout, this, &PositionBarModel::passUnsentValueOn);
    connect(&m_holdTimer, &ClockTimer::timeout, this, &PositionBarModel::endHold);
}

QString PositionBarModel::bubbleText() const
{
    return timeAt(m_value, m_track.durationMs());
}

double PositionBarModel::holdTolerance(qint64 durationMs)
{
    if (durationMs < 1)
        return 0.02;
    // The tolerance is 1.5 s as a part of the duration: 60 s gives 0.025 and 10 min gives 0.0025.
    // Below 37.5 s the upper limit 0.04 applies, above 12.5 min the lower limit 0.002.
    return std::clamp(1500.0 / double(durationMs), 0.002, 0.04);
}

QString PositionBarModel::timeAt(double value, qint64 durationMs)
{
    if (durationMs < 1)
        return timeCode(std::chrono::milliseconds(0));
    const qint64 ms = std::llround(double(durationMs) * boundedValue(value));
    return timeCode(std::chrono::milliseconds(std::clamp<qint64>(ms, 0, 359'999'999)));
}

void PositionBarModel::press()
{
    if (m_dragging || !enabled())
        return;
    m_holdTimer.stop();
    m_released.reset();
    setDragging(true);
    m_track.beginDrag();
}

void PositionBarModel::move(double value)
{
    // A move without a press begins the drag itself; on a disabled bar m_dragging stays false and
    // the move is ignored.
    press();
    if (!m_dragging)
        return;
    const double bounded = boundedValue(value);
    show(bounded);
    m_unsent = bounded;
    m_quietTimer.start();
    // Only the first unsent move starts this timer, so steady movement cannot put the update off
    // forever.
    if (!m_longestTimer.isActive())
        m_longestTimer.start();
}

void PositionBarModel::release(double value)
{
    if (!m_dragging)
        return;
    const double bounded = boundedValue(value);
    // endDrag carries the final value, so a waiting one must go, or a timer would send updateDrag
    // after endDrag.
    m_unsent.reset();
    m_quietTimer.stop();
    m_longestTimer.stop();
    setDragging(false);
    m_released = bounded;
    m_holdTimer.start();
    show(bounded);
    m_track.endDrag(bounded);
}

void PositionBarModel::trackChanged()
{
    emit enabledChanged();
    if (m_dragging)
        return;
    const double played = boundedValue(m_track.playedPart());
    if (m_released) {
        if (std::abs(played - *m_released) > holdTolerance(m_track.durationMs()))
            return;
        m_holdTimer.stop();
        m_released.reset();
    }
    show(played);
}

void PositionBarModel::reset()
{
    // A drag cut short ends where the thumb stands, so the seek loop does not wait for it.
    if (m_dragging)
        release(m_value);
    // The release above began a hold, which must end here too.
    endHold();
}

void PositionBarModel::passUnsentValueOn()
{
    m_quietTimer.stop();
    m_longestTimer.stop();
    if (const std::optional<double> unsent = std::exchange(m_unsent, std::nullopt))
        m_track.updateDrag(*unsent);
}

void PositionBarModel::endHold()
{
    m_holdTimer.stop();
    m_released.reset();
    if (!m_dragging)
        show(boundedValue(m_track.playedPart()));
}

void PositionBarModel::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

void PositionBarModel::show(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}
