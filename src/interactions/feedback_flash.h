#pragma once

#include "interactions/action_feedback.h"

#include <QObject>
#include <chrono>

class Clock;

// The outcome of an action flashed over the video: glyph and message for 850 milliseconds;
// a new flash replaces the shown one and starts its own time.
class FeedbackFlash : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The glyph by the code point the feedback names; the view maps it to its icon font.
    Q_PROPERTY(int icon READ icon NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds displayTime{850};

    explicit FeedbackFlash(Clock &clock, QObject *parent = nullptr);

    void show(const ActionFeedback &feedback);

    bool shown() const { return m_shown; }
    QString message() const { return m_feedback.message; }
    int icon() const { return m_feedback.icon; }

signals:
    void changed();

private:
    Clock &m_clock;
    ActionFeedback m_feedback;
    bool m_shown = false;
    int m_generation = 0;
};
