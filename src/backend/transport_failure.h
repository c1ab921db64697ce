#pragma once

#include "backend/backend_client.h"

// True when the result is one of the fixed failure objects the client makes when the
// exchange itself failed (time-out, TLS, network, unreadable answer, an HTTP error status
// without a body of the backend's own), as opposed to an answer of the backend, whose
// refusal carries the backend's own code and message.
bool isTransportFailure(const BackendResult &result);
