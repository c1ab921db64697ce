#pragma once

#include <QString>

// The playback rate as the controls show it: two decimals near 0.75 and 1.25, one decimal
// otherwise, followed by "x" ("1.0x", "0.75x", "2.0x").
QString rateLabelOf(double rate);
