#include "playback/play_intent.h"

void PlayIntent::decide(bool playing)
{
    m_playing = playing;
    m_confirmed = false;
}

bool PlayIntent::onEngineReport(bool enginePlaying)
{
    if (enginePlaying == m_playing) {
        m_confirmed = true;
        return false;
    }
    if (!m_confirmed)
        return false; // the engine has not taken the last decision yet
    m_playing = enginePlaying;
    return true;
}
