/*
 * Turns lesson notes into the text and the file name of a Markdown export, without touching the
 * disk or keeping data between calls. Titles and entry texts pass through plainLine on their way
 * into the document. File names go a separate way, through fileNamePart, because the characters a
 * path rejects differ from those Markdown reads as markup.
 */
#include "interactions/notes_markdown.h"

#include <QRegularExpression>

namespace {

// Longest part of a file name taken from one title, in characters.
constexpr int titlePartLength = 40;

// Blank lines are dropped because one would split the entry into paragraphs. Each line is escaped
// on its own, since a block marker counts only at a line's start: "a", an empty line and "- b"
// become "a\" and "  \- b", the indent keeping the second line in the list item.
QString entryText(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(NotesMarkdown::plainLine(line.trimmed()));
    }
    // A backslash at the end of a line breaks it inside the entry.
    return lines.join(QStringLiteral("\\\n  "));
}

// A run of unfit characters becomes a single "_", so "A/B: C" gives "A_B_ C". The result can be
// empty, as for a title of dots alone; fileName handles that.
QString fileNamePart(const QString &title)
{
    static const QRegularExpression unfit(QStringLiteral(R"([\\/:*?"<>|\x00-\x1F\x7F]+)"));
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    QString part = title;
    part.replace(unfit, QStringLiteral("_"));
    part.replace(spaces, QStringLiteral(" "));
    // Cutting comes before trimming, so a cut just after a space leaves none at the end.
    part = part.left(titlePartLength).trimmed();
    // A leading dot hides the file; trailing dots and spaces are dropped by Windows.
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    while (part.endsWith(QLatin1Char('.')))
        part.chop(1);
    // Removing dots can bare a space: "Intro ." is "Intro " at this point.
    return part.trimmed();
}

} // namespace

QString NotesMarkdown::document(const QString &courseTitle, const QList<LessonNotes> &lessons,
                                const QDateTime &exportedAt)
{
    // Counted in a pass of their own because the totals stand above the sections.
    int notes = 0;
    int bookmarks = 0;
    for (const LessonNotes &lesson : lessons) {
        for (const TimelineEntry &entry : lesson.entries)
            ++(entry.isSnapshot ? bookmarks : notes);
    }
    QString text = QStringLiteral("# %1\n\n").arg(plainLine(courseTitle));
    text += QStringLiteral("导出于 %1 · 共 %2 节 · 笔记 %3 条 · 截图标记 %4 个\n")
                .arg(exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                .arg(lessons.size())
                .arg(notes)
                .arg(bookmarks);
    for (const LessonNotes &lesson : lessons) {
        text += QStringLiteral("\n## %1\n\n").arg(plainLine(lesson.lessonTitle));
        for (const TimelineEntry &entry : lesson.entries) {
            // One arg call with three strings fills the places in a single pass, so a note that
            // contains "%1" keeps it as typed.
            text += QStringLiteral("- **%1** %2：%3\n")
                        .arg(entry.timeCode(),
                             entry.isSnapshot ? QStringLiteral("截图标记") : QStringLiteral("笔记"),
                             entryText(entry.text));
        }
    }
    return text;
}

QString NotesMarkdown::fileName(const QString &courseTitle, const QString &lessonTitle,
                                const QDateTime &exportedAt, int attempt)
{
    QStringList parts{QStringLiteral("笔记")};
    const QString course = fileNamePart(courseTitle);
    // The course always has a part in the name, if need be a fixed word, while an empty lesson
    // part is left out.
    parts.append(course.isEmpty() ? QStringLiteral("课程") : course);
    if (const QString lesson = fileNamePart(lessonTitle); !lesson.isEmpty())
        parts.append(lesson);
    parts.append(exportedAt.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (attempt > 0)
        parts.append(QString::number(attempt + 1));
    return parts.join(QLatin1Char('-')) + QStringLiteral(".md");
}

QString NotesMarkdown::plainLine(const QString &line)
{
    static const QString markup = QStringLiteral("\\`*_[]<>#|~&!");
    // Matched after the character escapes. The backslash goes before the last captured character,
    // because Markdown does not accept one before a digit: "12. x" captures three characters,
    // takes it at index 2 and becomes "12\. x".
    static const QRegularExpression blockStart(QStringLiteral(R"(^([-+=]|\d+[.)]))"));
    QString escaped;
    escaped.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (markup.contains(c))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    // A line that would open a list, a heading underline or a numbered item stays text.
    if (const QRegularExpressionMatch start = blockStart.match(escaped); start.hasMatch())
        escaped.insert(start.capturedLength(1) - 1, QLatin1Char('\\'));
    return escaped;
}
