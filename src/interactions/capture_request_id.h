#pragma once

#include <QString>

class Clock;

// A capture request identifier: `prefix`, the current time in microseconds since the epoch,
// "_" and a pseudo-random integer in [0, 2147483647). The backend charges one identifier
// once, so a dialog keeps its identifier for every retry of the same picture.
QString newCaptureRequestId(const QString &prefix, const Clock &clock);
