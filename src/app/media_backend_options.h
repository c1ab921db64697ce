#pragma once

#include "core/json.h"

// The client's options for the video player's media backend, in their fixed order.
Json mediaBackendOptions();
