#pragma once

#include "core/json.h"

// The standard video player's media backend registration: the option map handed over
// once at start-up, read by the engine when it is created.
class MediaBackend
{
public:
    static void registerOptions(Json options);
    static const Json &options();
};
