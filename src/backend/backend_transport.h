#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>

// One HTTP exchange with the backend endpoint. Implementations never throw: transport and
// HTTP failures come back as failure objects of the fixed shapes (success false, code,
// msg, and retryable / httpStatus where the mapping gives them).
class BackendTransport
{
public:
    virtual ~BackendTransport() = default;
    virtual QCoro::Task<Json> exchange(Json envelope) = 0;
};
