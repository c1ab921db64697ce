/*
 * Turns the backend's class statistics into an immutable value and into the Chinese texts shown
 * from it. parseClassLearning fills a Fields struct, with parseRow handling one ranking row, and
 * wraps it in a ClassLearningStats. From then on the value is read, or copied with another watched
 * time. Counts are narrowed and names masked while parsing, so the text methods need no checks of
 * that kind.
 */
#include "catalogue/class_learning_stats.h"

#include "core/tolerant_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int readInt32(const Json &object, const char *key)
{
    // Clamping in 64 bits before the cast keeps large values from wrapping: 3000000000 becomes
    // 2147483647.
    return int(std::clamp<qint64>(readInt(fieldOf(object, key)), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

ClassRankRow parseRow(const Json &row)
{
    ClassRankRow parsed;
    parsed.rank = readInt32(row, "rank");
    parsed.isMe = isTrue(row, "isMe");
    // Classmates' names are masked here, so the full name never enters the row.
    parsed.displayName = parsed.isMe ? QStringLiteral("我") : maskName(fieldOf(row, "displayName"));
    parsed.totalWatchMs = readInt(fieldOf(row, "totalWatchMs"));
    return parsed;
}

} // namespace

ClassLearningStats::ClassLearningStats(Fields fields) : m_fields(std::move(fields)) {}

ClassLearningStats ClassLearningStats::withMyWatchMs(qint64 watchMs) const
{
    Fields changed = m_fields;
    changed.myWatchMs = watchMs;
    return ClassLearningStats(std::move(changed));
}

bool ClassLearningStats::isKnownClass() const
{
    return !m_fields.classId.isEmpty() || !m_fields.className.isEmpty();
}

bool ClassLearningStats::isRanked() const
{
    // Rows count even without an own rank, so this can be true while rankText still says "待上榜".
    return m_fields.myRank >= 1 || !m_fields.rows.isEmpty();
}

QString ClassLearningStats::rankText() const
{
    if (m_fields.myRank < 1)
        return QStringLiteral("待上榜");
    return QStringLiteral("第 %1 名").arg(m_fields.myRank);
}

QString ClassLearningStats::ownTimeText() const
{
    return isKnownClass() ? formatWatchTime(m_fields.myWatchMs) : QStringLiteral("待同步");
}

ClassLearningStats parseClassLearning(const Json &value)
{
    if (!value.is_object())
        return {};
    ClassLearningStats::Fields fields;
    fields.classId = cleanText(fieldOf(value, "classId"));
    // When this fallback name is used, isKnownClass is true even without a classId.
    fields.className = cleanText(fieldOf(value, "className"), QStringLiteral("课程班级"));
    fields.courseId = cleanText(fieldOf(value, "courseId"));
    fields.courseTitle = cleanText(fieldOf(value, "courseTitle"));
    fields.totalMembers = readInt32(value, "totalMembers");
    fields.myRank = readInt32(value, "myRank");
    fields.myWatchMs = readInt(fieldOf(value, "myWatchMs"));
    fields.completedLessons = readInt32(value, "completedLessons");
    const auto rows = value.find("rows");
    if (rows != value.end() && rows->is_array()) {
        for (auto row = rows->begin(); row != rows->end(); ++row) {
            if (row->is_object())
                fields.rows.append(parseRow(*row));
        }
    }
    return ClassLearningStats(std::move(fields));
}

QString maskName(const Json &value)
{
    const QString name = cleanText(value);
    // This pass covers the whole name before letters are tried, so "Li王" gives "王同学" and not
    // "L同学".
    for (const QChar c : name) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return c + QStringLiteral("同学");
    }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            return c.toUpper() + QStringLiteral("同学");
    }
    return QStringLiteral("同班同学");
}

QString formatWatchTime(qint64 ms)
{
    if (ms < 1)
        return QStringLiteral("0 分钟");
    // Rounding comes before the split into hours, so 3570000 ms (59.5 minutes) becomes 60 and
    // reads "1 小时", not "60 分钟". 30000 ms gives one minute, 29999 ms none.
    const qint64 minutes = std::llround(double(ms) / 60000.0);
    if (minutes < 60)
        return QStringLiteral("%1 分钟").arg(minutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QStringLiteral("%1 小时").arg(hours);
    return QStringLiteral("%1 小时 %2 分钟").arg(hours).arg(rest);
}
