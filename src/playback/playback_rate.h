#pragma once

#include "playback/rate_choices.h"

#include <QObject>
#include <QString>

// The playback rate of a study page, kept as a number; the label the controls show ("1.0x",
// "0.75x") is derived from it, and the speed menu's choices carry the check mark.
class PlaybackRate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(RateChoices *choices READ choices CONSTANT)
public:
    explicit PlaybackRate(QObject *parent = nullptr);

    double value() const { return m_value; }
    QString label() const;
    RateChoices *choices() { return &m_choices; }

    // Takes the rate the engine plays at (or will, once it is open).
    void setValue(double rate);

signals:
    void changed();

private:
    double m_value = 1.0;
    RateChoices m_choices;
};
