#pragma once

#include <QString>

// How long ago something happened, as lists of posts show it: "刚刚" under one minute, then
// "N 分钟前", "N 小时前", "N 天前" (1 to 29 days) and "N 个月前" (whole days divided by 30).
// A time in the future reads "刚刚"; an unknown time (not positive) reads "".
QString relativeTime(qint64 thenMs, qint64 nowMs);
