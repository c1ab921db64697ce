/*
 * Keeps one option map for the process, an empty object until registration; registering again
 * replaces it whole.
 */
#include "media/media_backend.h"

namespace {
Json &registeredOptions()
{
    static Json options = Json::object();
    return options;
}
} // namespace

void MediaBackend::registerOptions(Json options)
{
    registeredOptions() = std::move(options);
}

const Json &MediaBackend::options()
{
    return registeredOptions();
}
