#pragma once

#include <QString>

namespace server {

class MediaLibrary;
class MediaLinkSigner;

// Where a client loads a lesson's cover picture: a signed link of the cover route to
// cover.jpg in the lesson's media folder (scripts/make-media makes it from the lesson's own
// video), or "" when the folder has none, so that a client shows its plain thumbnail
// instead of a picture that cannot load. The signer is the cover route's own, whose links
// open the cover and nothing else of the folder: course lists carry them without any
// playback authorisation.
class LessonCovers
{
public:
    LessonCovers(const MediaLinkSigner &signer, const MediaLibrary &library)
        : m_signer(signer), m_library(library)
    {
    }

    QString coverUrl(const QString &lessonId) const;

    static inline const QString fileName = QStringLiteral("cover.jpg");

private:
    const MediaLinkSigner &m_signer;
    const MediaLibrary &m_library;
};

} // namespace server
