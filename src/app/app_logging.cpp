/*
 * Defines the start-up logging category that other sources only declare.
 */
#include "app/app_logging.h"

Q_LOGGING_CATEGORY(lcStartup, "veltrano.app.startup")
