#pragma once

#include "catalogue/course_record.h"
#include "interactions/notes_markdown.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class AccountSummary;
class BackendClient;
class Clock;
class DeviceChannel;
class MessageBar;

// "导出笔记": writes the student's own notes and bookmarks of a lesson (those the study page
// holds) or of a whole course (read lesson by lesson from the backend) as one Markdown file
// in the VELTRANO folder of the user's documents folder. Nothing of other people goes in.
// The file is created exclusively (never over another) and is on the disk before the
// message bar says where it went; the file work runs off the GUI thread.
class NotesExport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // "正在读取第 3/12 节" while a course is read, else "".
    Q_PROPERTY(QString progressText READ progressText NOTIFY stateChanged)
public:
    static inline const QString busyText = QStringLiteral("正在导出笔记，请稍候");
    static inline const QString signInText = QStringLiteral("请先登录后再导出笔记");
    static inline const QString lessonEmptyText = QStringLiteral("本节还没有笔记或截图标记");
    static inline const QString courseEmptyText = QStringLiteral("这门课还没有笔记或截图标记");
    static inline const QString readFailedText = QStringLiteral("笔记读取失败，请稍后再试");
    static inline const QString noDocumentsText = QStringLiteral("找不到当前用户文档目录");
    static inline const QString writeFailedText = QStringLiteral("笔记导出失败，请检查文档目录是否可写");
    // Names tried after the first one is taken.
    static constexpr int nameAttempts = 100;

    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
        MessageBar &messages;
        const Clock &clock;
    };

    explicit NotesExport(Dependencies dependencies, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString progressText() const { return m_progressText; }

    QCoro::Task<> exportLesson(QString courseTitle, LessonNotes lesson);
    QCoro::Task<> exportCourse(CourseRecord course);

signals:
    void stateChanged();
    // The file is written; the message bar has said so.
    void exported(const QString &path);

private:
    // True when the export may start; otherwise the message bar says why not.
    bool begin();
    void finish();
    void setProgress(const QString &text);
    QCoro::Task<> write(QString courseTitle, QString lessonTitle, QList<LessonNotes> lessons);

    Dependencies m_deps;
    bool m_busy = false;
    QString m_progressText;
};
