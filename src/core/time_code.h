#pragma once

#include <QString>
#include <chrono>

// A duration as the player shows it: "mm:ss" under one hour, "hh:mm:ss" from one hour on,
// every part two digits; whole seconds, negative durations as zero.
QString timeCode(std::chrono::milliseconds duration);
