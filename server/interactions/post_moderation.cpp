#include "server/interactions/post_moderation.h"

#include <QFile>
#include <QRegularExpression>

namespace server {

namespace {

// The text in compatibility forms, case folded, one code point after another.
QList<uint> foldedCodePoints(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded().toUcs4();
}

void append(QString &text, char32_t c)
{
    text.append(QString::fromUcs4(&c, 1));
}

// A decimal digit of any script as its ASCII digit; other code points as they are.
char32_t asciiDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit ? char32_t(U'0' + QChar::digitValue(c)) : c;
}

// Only the letters and digits of the text, folded: what a held word or a handle is made of.
QString lettersAndDigits(const QString &text)
{
    QString kept;
    for (const char32_t c : foldedCodePoints(text)) {
        if (QChar::isLetterOrNumber(c))
            append(kept, asciiDigit(c));
    }
    return kept;
}

// The text as an address would read: letters, digits and the characters that separate the
// parts of an address, with every dot-like character as a dot.
QString addressForm(const QString &text)
{
    static const QList<char32_t> dots = {U'.', U'。', U'·', U'・', U'•', U'点'};
    QString kept;
    for (const char32_t c : foldedCodePoints(text)) {
        if (dots.contains(c))
            kept.append(u'.');
        else if (c == U':' || c == U'/' || QChar::isLetterOrNumber(c))
            append(kept, asciiDigit(c));
    }
    return kept;
}

bool looksLikeLink(const QString &address)
{
    static const QRegularExpression link(
        QStringLiteral("https?://|www\\.|[a-z0-9]\\.(?:com|cn|net|org|top|xyz|io|cc|me|info|vip"
                       "|link|site|shop|club)(?![a-z0-9])"));
    return link.match(address).hasMatch();
}

// A mainland mobile number, a QQ number after its name, or a WeChat id after its name.
bool looksLikeContact(const QString &letters)
{
    static const QRegularExpression contact(
        QStringLiteral("(?<![0-9])1[3-9][0-9]{9}(?![0-9])"
                       "|(?:qq|扣扣|企鹅)[^0-9]{0,4}[0-9]{5,}"
                       "|(?:微信|薇信|威信|v信|vx|wx|weixin|wechat)[^0-9a-z]{0,4}[0-9a-z]{5,}"));
    return contact.match(letters).hasMatch();
}

} // namespace

PostModeration::PostModeration(const QStringList &heldWords)
{
    for (const QString &word : heldWords) {
        const QString held = lettersAndDigits(word);
        if (!held.isEmpty())
            m_heldWords.append(held);
    }
}

QStringList PostModeration::defaultWords()
{
    return {QStringLiteral("代考"), QStringLiteral("刷课"), QStringLiteral("加微信"),
            QStringLiteral("出售答案"), QStringLiteral("兼职")};
}

std::optional<QStringList> PostModeration::wordsFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList words;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString word = line.trimmed();
        if (!word.isEmpty() && !word.startsWith(u'#'))
            words.append(word);
    }
    return words;
}

bool PostModeration::holds(const QString &content) const
{
    if (looksLikeLink(addressForm(content)))
        return true;
    const QString letters = lettersAndDigits(content);
    if (looksLikeContact(letters))
        return true;
    for (const QString &word : m_heldWords) {
        if (letters.contains(word))
            return true;
    }
    return false;
}

} // namespace server
