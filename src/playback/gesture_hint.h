#pragma once

#include "core/clock_timer.h"

#include <QObject>
#include <QString>
#include <chrono>

class Clock;

// The transient hint over the video ("音量 80%", "亮度 100%", a refused rate, an A–B
// repeat marked): it stays
// 850 ms after the last change, a new hint replacing the shown one.
class GestureHint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Icon icon READ icon NOTIFY changed)
    // "" while no hint is shown.
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    enum class Icon { Volume, VolumeOff, Brightness, Warning, Repeat };
    Q_ENUM(Icon)

    static constexpr std::chrono::milliseconds showTime{850};

    explicit GestureHint(Clock &clock, QObject *parent = nullptr);

    Icon icon() const { return m_icon; }
    QString text() const { return m_text; }

    void show(Icon icon, const QString &text);
    void clear();

signals:
    void changed();

private:
    ClockTimer m_timer;
    Icon m_icon = Icon::Volume;
    QString m_text;
};
