/*
 * Switches following off on pause() and on again on resume(), which the timer also calls when it
 * runs out.
 */
#include "screens/transcript_follow.h"

TranscriptFollow::TranscriptFollow(Clock &clock, QObject *parent)
    : QObject(parent), m_resume(clock, resumeDelay)
{
    connect(&m_resume, &ClockTimer::timeout, this, &TranscriptFollow::resume);
}

void TranscriptFollow::pause()
{
    m_resume.start();
    setFollowing(false);
}

void TranscriptFollow::resume()
{
    m_resume.stop();
    setFollowing(true);
}

void TranscriptFollow::setFollowing(bool following)
{
    // Repeated pauses during one scroll start the timer again but emit a single followingChanged.
    if (m_following == following)
        return;
    m_following = following;
    emit followingChanged();
}
