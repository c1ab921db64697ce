/*
 * Tells a failed exchange from an answer of the backend by looking up the result's code in a fixed
 * list. A successful result does not count as a failure, whatever its code.
 */
#include "backend/transport_failure.h"

#include <QLatin1StringView>
#include <algorithm>
#include <array>

namespace {

// The codes of the transport's fixed failure objects.
constexpr std::array transportFailureCodes{
    QLatin1StringView("NETWORK_TIMEOUT"),   QLatin1StringView("TLS_FAILED"),
    QLatin1StringView("NETWORK_UNAVAILABLE"), QLatin1StringView("INVALID_RESPONSE"),
    QLatin1StringView("REQUEST_FAILED"),    QLatin1StringView("HTTP_UNAUTHORIZED"),
    QLatin1StringView("SERVICE_BUSY"),      QLatin1StringView("SERVICE_UNAVAILABLE"),
    QLatin1StringView("HTTP_ERROR"),
};

} // namespace

bool isTransportFailure(const BackendResult &result)
{
    if (isTrue(result, "success"))
        return false;
    const QString code = textOf(result, "code");
    // The match is exact, so a code missing from the array is taken for the backend's own.
    return std::find(transportFailureCodes.begin(), transportFailureCodes.end(), code)
        != transportFailureCodes.end();
}
