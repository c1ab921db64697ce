/*
 * Decides whether a post waits for a moderator, by looking for links and held words. The
 * constructor and holds() put words and content through the same normalised(), so a plain
 * substring search can compare them. The words may come from defaultWords() or wordsFromFile();
 * the link test runs whatever the list, even an empty one.
 */
#include "server/interactions/danmaku_moderation.h"

#include <QFile>
#include <QRegularExpression>

namespace server {

namespace {

// Compatibility forms folded (full-width letters become ASCII), case folded and blanks
// dropped, so that "加 微 信" and "ＶＸ" meet the words they spell.
QString normalised(const QString &text)
{
    QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

bool holdsLink(const QString &normalisedText)
{
    // Expects case-folded text, since the pattern lists lower-case letters only. The lookahead
    // keeps "x.community" from matching, though it begins like "x.com".
    static const QRegularExpression link(
        QStringLiteral("https?://|www\\.|[a-z0-9][a-z0-9-]*\\.(?:com|cn|net|org|top|xyz|io|cc|me"
                       "|info|vip|link|site|shop|club)(?![a-z0-9])"));
    return link.match(normalisedText).hasMatch();
}

} // namespace

DanmakuModeration::DanmakuModeration(const QStringList &heldWords)
{
    for (const QString &word : heldWords) {
        const QString held = normalised(word);
        // An empty word is contained in every text and would hold every post.
        if (!held.isEmpty())
            m_heldWords.append(held);
    }
}

QStringList DanmakuModeration::defaultWords()
{
    return {QStringLiteral("代考"), QStringLiteral("刷课"), QStringLiteral("加微信"),
            QStringLiteral("出售答案"), QStringLiteral("兼职")};
}

std::optional<QStringList> DanmakuModeration::wordsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList words;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Trimming before the '#' test makes an indented comment line count as one too.
        const QString word = line.trimmed();
        if (!word.isEmpty() && !word.startsWith(u'#'))
            words.append(word);
    }
    return words;
}

bool DanmakuModeration::holds(const QString &content) const
{
    const QString text = normalised(content);
    if (holdsLink(text))
        return true;
    for (const QString &word : m_heldWords) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace server
