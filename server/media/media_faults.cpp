/*
 * Turns the texts of a test request into faults and formats, and keeps the faults in a two-level
 * table, lesson id first and media format second. A missing entry at either level means no fault,
 * so set erases entries instead of storing None, and faultFor needs no special case for an unknown
 * lesson.
 */
#include "server/media/media_faults.h"

namespace server {

std::optional<MediaFault> MediaFaults::faultFromText(const QString &text)
{
    static const QHash<QString, MediaFault> faults = {
        {QString(), MediaFault::None},
        {QStringLiteral("404"), MediaFault::NotFound},
        {QStringLiteral("500"), MediaFault::ServerError},
        {QStringLiteral("stall"), MediaFault::Stall},
        {QStringLiteral("corrupt"), MediaFault::Corrupt},
    };
    const auto fault = faults.constFind(text);
    // An unknown text gives nullopt, which callers can tell apart from None, a valid choice.
    return fault == faults.constEnd() ? std::nullopt : std::optional<MediaFault>(*fault);
}

std::optional<QList<MediaFormat>> MediaFaults::formatsFromText(const QString &text)
{
    if (text.isEmpty() || text == QStringLiteral("all"))
        return QList<MediaFormat>{MediaFormat::Mp4, MediaFormat::Hls, MediaFormat::Subtitle,
                                  MediaFormat::Cover};
    if (text == QStringLiteral("mp4"))
        return QList<MediaFormat>{MediaFormat::Mp4};
    if (text == QStringLiteral("hls"))
        return QList<MediaFormat>{MediaFormat::Hls};
    if (text == QStringLiteral("subtitle"))
        return QList<MediaFormat>{MediaFormat::Subtitle};
    if (text == QStringLiteral("cover"))
        return QList<MediaFormat>{MediaFormat::Cover};
    return std::nullopt;
}

void MediaFaults::set(const QString &lessonId, const QList<MediaFormat> &formats, MediaFault fault)
{
    // operator[] creates an empty inner table for a new lesson; the check at the end drops it
    // again if nothing was stored.
    QHash<MediaFormat, MediaFault> &lesson = m_faults[lessonId];
    for (const MediaFormat format : formats) {
        if (fault == MediaFault::None)
            lesson.remove(format);
        else
            lesson.insert(format, fault);
    }
    if (lesson.isEmpty())
        m_faults.remove(lessonId);
}

MediaFault MediaFaults::faultFor(const QString &lessonId, MediaFormat format) const
{
    return m_faults.value(lessonId).value(format, MediaFault::None);
}

} // namespace server
