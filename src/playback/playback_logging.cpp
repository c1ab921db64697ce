#include "playback/playback_logging.h"

Q_LOGGING_CATEGORY(lcPlaybackStart, "veltrano.playback.start")
Q_LOGGING_CATEGORY(lcPlaybackSeek, "veltrano.playback.seek")
Q_LOGGING_CATEGORY(lcPlaybackSubtitles, "veltrano.playback.subtitles")
Q_LOGGING_CATEGORY(lcPlaybackControls, "veltrano.playback.controls")
