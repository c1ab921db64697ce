#include "playback/playback_rate.h"

#include "playback/rate_label.h"

PlaybackRate::PlaybackRate(QObject *parent)
    : QObject(parent)
{
}

QString PlaybackRate::label() const
{
    return rateLabelOf(m_value);
}

void PlaybackRate::setValue(double rate)
{
    if (rate == m_value)
        return;
    m_value = rate;
    m_choices.setCurrentRate(rate);
    emit changed();
}
