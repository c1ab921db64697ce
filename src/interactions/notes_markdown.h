#pragma once

#include "interactions/timeline_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One lesson's own notes and bookmarks, in position order.
struct LessonNotes
{
    QString lessonTitle;
    QList<TimelineEntry> entries;
};

// The student's notes and bookmarks as a Markdown file for revision: the course title, a
// line saying when and how much, then one section per lesson with an entry per note or
// bookmark under its time code. The texts (the student's and the catalogue's) stay plain
// text: whatever Markdown would read as markup is escaped.
class NotesMarkdown
{
public:
    static QString document(const QString &courseTitle, const QList<LessonNotes> &lessons,
                            const QDateTime &exportedAt);
    // "笔记-<course>[-<lesson>]-<yyyyMMdd-HHmmss>[-N].md", N = attempt + 1 from the second
    // attempt on; characters a file name cannot hold become "_".
    static QString fileName(const QString &courseTitle, const QString &lessonTitle,
                            const QDateTime &exportedAt, int attempt);
    // One line of text with Markdown's markup characters escaped.
    static QString plainLine(const QString &line);
};
