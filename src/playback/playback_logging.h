#pragma once

#include <QLoggingCategory>

// The log categories of the playback layer, "veltrano.playback.<area>". Messages are English
// and never carry a token, a media or subtitle address (they are signed) or a phone number:
// a failure is logged by its classified code, not by the engine's raw text.

// Starting a lesson: authorisation, preparation, switches to the backup and retries.
Q_DECLARE_LOGGING_CATEGORY(lcPlaybackStart)
// The seek loop.
Q_DECLARE_LOGGING_CATEGORY(lcPlaybackSeek)
// Loading the subtitles of a lesson.
Q_DECLARE_LOGGING_CATEGORY(lcPlaybackSubtitles)
// The control layers: rates refused from the speed menu or the long press, full screen.
Q_DECLARE_LOGGING_CATEGORY(lcPlaybackControls)
