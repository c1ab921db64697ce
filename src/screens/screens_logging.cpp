/*
 * Defines the two logging categories declared for the screens layer.
 */
#include "screens/screens_logging.h"

Q_LOGGING_CATEGORY(lcConfigGate, "veltrano.screens.config")
Q_LOGGING_CATEGORY(lcSession, "veltrano.screens.session")
