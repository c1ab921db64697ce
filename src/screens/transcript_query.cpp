/*
 * Folds the query once and each searched text the same way, so a match is a plain substring test.
 */
#include "screens/transcript_query.h"

TranscriptQuery::TranscriptQuery(const QString &text)
    : m_folded(folded(text))
{
}

bool TranscriptQuery::matchesFolded(const QString &foldedText) const
{
    // An empty string is contained in every text, so an empty query is ruled out first.
    return !isEmpty() && foldedText.contains(m_folded);
}

QString TranscriptQuery::folded(const QString &text)
{
    const QString compatible = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString result;
    result.reserve(compatible.size());
    for (const QChar c : compatible) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}
