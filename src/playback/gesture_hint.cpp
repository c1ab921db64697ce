/*
 * Holds one icon and text for display, and clears them when the timer that show() starts runs out.
 */
#include "playback/gesture_hint.h"

GestureHint::GestureHint(Clock &clock, QObject *parent)
    : QObject(parent), m_timer(clock, showTime)
{
    connect(&m_timer, &ClockTimer::timeout, this, &GestureHint::clear);
}

void GestureHint::show(Icon icon, const QString &text)
{
    m_icon = icon;
    m_text = text;
    m_timer.start();
    emit changed();
}

void GestureHint::clear()
{
    m_timer.stop();
    // Already empty, so there is no change to report.
    if (m_text.isEmpty())
        return;
    m_text.clear();
    emit changed();
}
