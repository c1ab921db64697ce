/*
 * Gives the backend's two logging categories their single definition and filterable names.
 */
#include "backend/backend_logging.h"

Q_LOGGING_CATEGORY(lcTransport, "veltrano.backend.transport")
Q_LOGGING_CATEGORY(lcTls, "veltrano.backend.tls")
