#pragma once

#include "media/video_engine.h"

// The production engine factory: mpv engines configured from the media backend's option
// map, which is read once, when the factory is made (after start-up registered it), that
// verify media servers against `tlsCaFile` (empty: the system store).
VideoEngineFactory mpvEngineFactory(const QString &tlsCaFile);
