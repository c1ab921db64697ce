/*
 * Defines the logging category that the mpv code writes to.
 */
#include "media/media_logging.h"

Q_LOGGING_CATEGORY(lcMpv, "veltrano.media.mpv")
