/*
 * Defines the category under which the JSON parser logs its refusals.
 */
#include "core/core_logging.h"

Q_LOGGING_CATEGORY(lcJson, "veltrano.core.json")
