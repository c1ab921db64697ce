/*
 * Writes the notes of one lesson, or of a whole course, to a new file under the documents folder.
 * Both entry points pass begin(), which admits one export at a time, gather LessonNotes and hand
 * them to write(); finish() then opens the way for the next export. A course is read from the
 * backend lesson by lesson, one request after another. The exported signal follows only a
 * successful write.
 */
#include "interactions/notes_export.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "catalogue/course_labels.h"
#include "core/clock.h"
#include "core/message_bar.h"
#include "core/new_file.h"
#include "core/tolerant_readers.h"
#include "host/device_channel.h"
#include "interactions/interactions_content.h"
#include "interactions/interactions_logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Runs off the GUI thread.
NewFile writeNotes(const QString &folder, const QString &courseTitle, const QString &lessonTitle,
                   const QDateTime &exportedAt, const QByteArray &bytes)
{
    return writeNewFile(
        folder,
        [&](int attempt) { return NotesMarkdown::fileName(courseTitle, lessonTitle, exportedAt, attempt); },
        NotesExport::nameAttempts, bytes);
}

} // namespace

NotesExport::NotesExport(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(deps)
{
}

// True obliges the caller to call finish() on every path where the object still exists. After
// false it must not, as that would release an export still running.
bool NotesExport::begin()
{
    if (m_busy) {
        m_deps.messages.show(busyText);
        return false;
    }
    if (m_deps.account.phone().isEmpty()) {
        m_deps.messages.show(signInText);
        return false;
    }
    m_busy = true;
    emit stateChanged();
    return true;
}

void NotesExport::finish()
{
    m_busy = false;
    // Cleared here so that an export abandoned halfway leaves no progress text behind.
    m_progressText.clear();
    emit stateChanged();
}

void NotesExport::setProgress(const QString &text)
{
    m_progressText = text;
    emit stateChanged();
}

QCoro::Task<> NotesExport::exportLesson(QString courseTitle, LessonNotes lesson)
{
    if (!begin())
        co_return;
    QPointer<NotesExport> self(this);
    // Copied first, because the next line moves the lesson away.
    const QString lessonTitle = lesson.lessonTitle;
    const QList<LessonNotes> lessons{std::move(lesson)};
    if (lessons.first().entries.isEmpty())
        m_deps.messages.show(lessonEmptyText);
    else
        co_await write(courseTitle, lessonTitle, lessons);
    if (self)
        finish();
}

QCoro::Task<> NotesExport::exportCourse(CourseRecord course)
{
    if (!begin())
        co_return;
    QPointer<NotesExport> self(this);
    // Session and phone are taken once, before the first wait, so the whole export belongs to one
    // account.
    const BackendClient::Session session = m_deps.backend.session();
    const QString phone = m_deps.account.phone();
    QList<LessonNotes> lessons;
    const int count = int(course.lessons.size());
    for (int index = 0; index < count; ++index) {
        const LessonRecord &lesson = course.lessons.at(index);
        // Skipped lessons still count in the progress: with the second of five lacking an
        // identifier, the text goes from 1/5 to 3/5.
        if (lesson.lessonId.isEmpty())
            continue;
        setProgress(QStringLiteral("正在读取第 %1/%2 节").arg(index + 1).arg(count));
        Json request = Json::object();
        request["phone"] = toStdString(phone);
        request["lessonId"] = toStdString(lesson.lessonId);
        const BackendResult answer =
            co_await m_deps.backend.call(QString::fromLatin1("listLessonInteractions"), std::move(request));
        if (!self)
            co_return;
        // Signed out or another account meanwhile: its notes are not this file's.
        if (m_deps.backend.session() != session) {
            finish();
            co_return;
        }
        // One refused lesson ends the export and drops what was read so far, so no partial course
        // is written.
        if (!isTrue(answer, "success")) {
            m_deps.messages.show(cleanText(fieldOf(answer, "msg"), readFailedText));
            finish();
            co_return;
        }
        QList<TimelineEntry> entries = InteractionsContent::fromReply(answer, m_deps.clock.nowMs()).timeline;
        if (!entries.isEmpty())
            lessons.append({lesson.title, std::move(entries)});
    }
    // Otherwise the last lesson's reading text would stay up while the file is written.
    setProgress({});
    if (lessons.isEmpty())
        m_deps.messages.show(courseEmptyText);
    else
        co_await write(displayTitle(course), QString(), lessons);
    // write() returns normally even when the object has gone during its waits, so this must be
    // tested before finish().
    if (self)
        finish();
}

QCoro::Task<> NotesExport::write(QString courseTitle, QString lessonTitle, QList<LessonNotes> lessons)
{
    QPointer<NotesExport> self(this);
    // Taken once, so the file name and the document carry the same time.
    const QDateTime exportedAt = QDateTime::fromMSecsSinceEpoch(m_deps.clock.nowMs());
    const QString documents = co_await m_deps.device.documentsFolder();
    if (!self)
        co_return;
    if (documents.isEmpty()) {
        m_deps.messages.show(noDocumentsText);
        co_return;
    }
    const QString folder = QDir(documents).filePath(QStringLiteral("VELTRANO"));
    const QByteArray bytes = NotesMarkdown::document(courseTitle, lessons, exportedAt).toUtf8();
    // QtConcurrent::run stores copies of its arguments, so the worker does not depend on this
    // object, which may be destroyed before the write ends.
    const NewFile file = co_await QtConcurrent::run(writeNotes, folder, courseTitle, lessonTitle, exportedAt, bytes);
    if (!self)
        co_return;
    if (!file.ok()) {
        // The reason goes to the log, while the user sees a general text.
        qCWarning(lcNotes) << "notes not exported:" << file.failure;
        m_deps.messages.show(writeFailedText);
        co_return;
    }
    m_deps.messages.show(QStringLiteral("笔记已导出到 ") + QDir::toNativeSeparators(file.path));
    emit exported(file.path);
}
