#pragma once

#include <QString>

// What the student searches the transcript for. Text is compared character by character
// after folding the forms a student cannot tell apart on the screen: letter case, full-width
// and half-width forms (ＡＢＣ, １２), compatibility characters; white space is ignored, so
// "傅里叶 变换" finds "傅里叶变换".
class TranscriptQuery
{
public:
    explicit TranscriptQuery(const QString &text = {});

    bool isEmpty() const { return m_folded.isEmpty(); }
    bool matches(const QString &text) const { return matchesFolded(folded(text)); }
    // For texts folded once and searched often.
    bool matchesFolded(const QString &foldedText) const;

    static QString folded(const QString &text);

private:
    QString m_folded;
};
