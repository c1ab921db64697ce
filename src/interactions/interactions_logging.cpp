/*
 * Defines the two logging categories that the header declares.
 */
#include "interactions/interactions_logging.h"

Q_LOGGING_CATEGORY(lcCapture, "veltrano.interactions.capture")
Q_LOGGING_CATEGORY(lcNotes, "veltrano.interactions.notes")
