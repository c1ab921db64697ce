#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace server {

// Which public posts (danmaku, discussions and questions) wait for a moderator instead of
// showing to the lesson's students at once: those that look like a link or a contact handle
// (a mobile number, a QQ number, a WeChat id) or hold one of the held words.
//
// Matching sees through the usual disguises: compatibility forms are folded (full-width
// letters, digits and punctuation become ASCII), case is folded, and the held words and
// contact handles are looked for among the text's letters and digits alone, so that
// blanks, punctuation, symbols and invisible format characters (zero-width spaces and
// joiners, soft hyphens, U+2060) put between their characters change nothing. Links are
// looked for with every dot-like character ("。", "·", "点") read as a dot.
class PostModeration
{
public:
    explicit PostModeration(const QStringList &heldWords = defaultWords());

    // The words held when the server is given no list of its own.
    static QStringList defaultWords();
    // One word per line; blank lines and lines starting with '#' are skipped. nullopt when
    // the file cannot be read.
    static std::optional<QStringList> wordsFromFile(const QString &path);

    bool holds(const QString &content) const;

private:
    QStringList m_heldWords; // their letters and digits, folded
};

} // namespace server
