#pragma once

#include "server/media/media_file_type.h"

#include <QHash>
#include <QString>
#include <optional>

namespace server {

// How a lesson's media misbehaves on purpose, so that tests meet every playback failure
// for real: a 404 or 500 answer, a reply that sends its headers and then nothing
// (stall), or garbled bytes (corrupt).
enum class MediaFault { None, NotFound, ServerError, Stall, Corrupt };

// The faults switched on per lesson and media format. Empty unless the server runs with
// its test actions.
class MediaFaults
{
public:
    // "404", "500", "stall", "corrupt" and "" (none); nullopt for anything else.
    static std::optional<MediaFault> faultFromText(const QString &text);
    // "mp4", "hls", "subtitle", "cover" and "all" (also for ""); nullopt for anything else.
    static std::optional<QList<MediaFormat>> formatsFromText(const QString &text);

    void set(const QString &lessonId, const QList<MediaFormat> &formats, MediaFault fault);
    MediaFault faultFor(const QString &lessonId, MediaFormat format) const;

private:
    QHash<QString, QHash<MediaFormat, MediaFault>> m_faults;
};

} // namespace server
