/*
 * Formats a duration as clock digits, dropping fractions of a second.
 */
#include "core/time_code.h"

#include <algorithm>

QString timeCode(std::chrono::milliseconds duration)
{
    const qint64 seconds = std::max<qint64>(duration.count(), 0) / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    // For 3'725'000 ms, 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05".
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
        + two(seconds % 60);
}
