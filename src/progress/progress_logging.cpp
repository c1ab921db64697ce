/*
 * Defines the logging category that the queue file code writes its warnings to.
 */
#include "progress/progress_logging.h"

Q_LOGGING_CATEGORY(lcQueue, "veltrano.progress.queue")
