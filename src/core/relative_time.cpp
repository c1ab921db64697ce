/*
 * Turns the gap between two times into a phrase, moving to larger units by whole-number division.
 */
#include "core/relative_time.h"

QString relativeTime(qint64 thenMs, qint64 nowMs)
{
    if (thenMs <= 0)
        return {};
    // Division truncates: 119'999 ms is 1 minute, and a future time gives zero or less, which the
    // next test catches.
    const qint64 minutes = (nowMs - thenMs) / 60'000;
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" 分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" 小时前");
    const qint64 days = hours / 24;
    if (days < 30)
        return QString::number(days) + QStringLiteral(" 天前");
    return QString::number(days / 30) + QStringLiteral(" 个月前");
}
