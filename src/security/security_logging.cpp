/*
 * Defines the logging category under which undelivered security reports are written.
 */
#include "security/security_logging.h"

Q_LOGGING_CATEGORY(lcSecurityReport, "veltrano.security.report")
