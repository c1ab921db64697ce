#pragma once

#include "core/clock_timer.h"

#include <QObject>
#include <chrono>

class Clock;

// Whether the transcript keeps the spoken cue in view. The student's own scrolling, and a
// search match brought into view, pause it: the list stays where the student looks. It
// resumes 5 s after the last such move, or at once when the student asks for it (the
// "回到当前字幕" button, a click on a cue).
class TranscriptFollow : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds resumeDelay{5000};

    explicit TranscriptFollow(Clock &clock, QObject *parent = nullptr);

    bool following() const { return m_following; }

    // The list moved by the student's hand, or to show something other than the spoken cue.
    void pause();
    void resume();

signals:
    void followingChanged();

private:
    void setFollowing(bool following);

    ClockTimer m_resume;
    bool m_following = true;
};
