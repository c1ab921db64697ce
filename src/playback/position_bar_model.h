#pragma once

#include "core/clock_timer.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class Clock;

// The position bar of one control layer. The bar only reports the pointer (press, moves,
// release); this model decides what it shows and what reaches the seek loop:
// - while dragging it shows the dragged value at once, with a bubble naming that time, and
//   passes only the newest value on, 130 ms after the last movement or at the latest
//   420 ms after the first one not yet passed on;
// - after the release it keeps showing the released value until the played part comes
//   within a tolerance of it, or for at most 3 s, so the thumb does not jump back while
//   the seek completes; then it follows the played part again.
// Values that are not finite count as 0, others are clamped to 0..1.
class PositionBarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    // The bar takes input only while the duration is known.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    // The time at the dragged value, shown above the thumb while dragging.
    Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY valueChanged)
public:
    // The lesson the bar shows and the drag commands of its seek loop.
    class Track
    {
    public:
        virtual ~Track() = default;
        // The played part, 0..1, while the duration is known; 0 otherwise.
        virtual double playedPart() const = 0;
        // 0 while unknown.
        virtual qint64 durationMs() const = 0;
        virtual void beginDrag() = 0;
        virtual void updateDrag(double fraction) = 0;
        virtual void endDrag(double fraction) = 0;
    };

    static constexpr std::chrono::milliseconds quietDelay{130};
    static constexpr std::chrono::milliseconds longestDelay{420};
    static constexpr std::chrono::milliseconds holdLimit{3000};

    PositionBarModel(Track &track, Clock &clock, QObject *parent = nullptr);

    double value() const { return m_value; }
    bool enabled() const { return m_track.durationMs() > 0; }
    bool dragging() const { return m_dragging; }
    QString bubbleText() const;

    Q_INVOKABLE void press();
    Q_INVOKABLE void move(double value);
    Q_INVOKABLE void release(double value);
    // The track's played part or duration changed.
    void trackChanged();
    // The layer's page closed: no drag, no held value.
    void reset();

    // How close the played part must come to a released value for the bar to follow it.
    static double holdTolerance(qint64 durationMs);
    // The time at `value` of the duration, like the time labels; "00:00" under 1 ms.
    static QString timeAt(double value, qint64 durationMs);

signals:
    void valueChanged();
    void enabledChanged();
    void draggingChanged();

private:
    void passUnsentValueOn();
    void endHold();
    void setDragging(bool dragging);
    void show(double value);

    Track &m_track;
    ClockTimer m_quietTimer;
    ClockTimer m_longestTimer;
    ClockTimer m_holdTimer;
    double m_value = 0;
    bool m_dragging = false;
    std::optional<double> m_unsent;
    std::optional<double> m_released;
};
