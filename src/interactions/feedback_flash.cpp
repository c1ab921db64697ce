/*
 * Shows an outcome at once and hides it by a timer that a newer flash outdates.
 */
#include "interactions/feedback_flash.h"

#include "core/clock.h"

FeedbackFlash::FeedbackFlash(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
}

void FeedbackFlash::show(const ActionFeedback &feedback)
{
    // Flashes at 0 and 500 ms: the first timer ends at 850, finds generation 2 instead of 1 and
    // does nothing; the second hides at 1350.
    const int generation = ++m_generation;
    m_feedback = feedback;
    m_shown = true;
    emit changed();
    QCoro::connect(m_clock.sleep(displayTime, this), this, [this, generation] {
        if (generation != m_generation)
            return; // a newer flash took over and keeps its own time
        m_shown = false;
        emit changed();
    });
}
