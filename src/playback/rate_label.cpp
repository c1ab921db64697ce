/*
 * Formats a rate as text, allowing small rounding differences around the two-decimal rates.
 */
#include "playback/rate_label.h"

#include <cmath>

QString rateLabelOf(double rate)
{
    const bool quarterStep = std::abs(rate - 0.75) < 0.001 || std::abs(rate - 1.25) < 0.001;
    return QString::number(rate, 'f', quarterStep ? 2 : 1) + QLatin1Char('x');
}
