#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace server {

// Which danmaku wait for a moderator instead of drifting over the video at once: those that
// hold a link or one of the held words. Words match regardless of case, of full- or
// half-width forms and of blanks put between their characters.
class DanmakuModeration
{
public:
    explicit DanmakuModeration(const QStringList &heldWords = defaultWords());

    // The words held when the server is given no list of its own.
    static QStringList defaultWords();
    // One word per line; blank lines and lines starting with '#' are skipped. nullopt when
    // the file cannot be read.
    static std::optional<QStringList> wordsFromFile(const QString &path);

    bool holds(const QString &content) const;

private:
    QStringList m_heldWords; // normalised
};

} // namespace server
