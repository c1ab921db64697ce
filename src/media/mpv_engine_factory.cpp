/*
 * Builds the start options once and captures them by value, so each engine gets the same settings
 * whatever is registered afterwards.
 */
#include "media/mpv_engine_factory.h"

#include "media/media_backend.h"
#include "media/mpv_start_options.h"
#include "media/mpv_video_engine.h"

VideoEngineFactory mpvEngineFactory(const QString &tlsCaFile)
{
    MpvStartOptions options = MpvStartOptions::fromBackendOptions(MediaBackend::options());
    options.tlsCaFile = tlsCaFile;
    return [options](const QUrl &source) -> std::unique_ptr<VideoEngine> {
        return std::make_unique<MpvVideoEngine>(source, options);
    };
}
