/*
 * Builds identifiers such as "c1700000000000000_42"; the random part separates two requests made
 * in the same microsecond.
 */
#include "interactions/capture_request_id.h"

#include "core/clock.h"

#include <QRandomGenerator>

QString newCaptureRequestId(const QString &prefix, const Clock &clock)
{
    return prefix + QString::number(clock.nowUs()) + QLatin1Char('_')
           + QString::number(QRandomGenerator::global()->bounded(2147483647));
}
