#pragma once

// Whether the lesson plays, as the controller decided it. An engine takes a play or a pause
// some time after the command (mpv on its own thread), so its reports right after a command
// still show the earlier state. The decided state therefore holds until the engine has once
// agreed with it; after that, a change the engine makes on its own (stopping at the end of
// the file) is taken over. The page's play button and the progress report's "send now" read
// this state, never the engine's last report.
class PlayIntent
{
public:
    bool playing() const { return m_playing; }

    // The controller told the engine to play or to pause.
    void decide(bool playing);
    // The engine reported its play state; gives true when playing() changed.
    bool onEngineReport(bool enginePlaying);

private:
    bool m_playing = false;
    bool m_confirmed = false;
};
