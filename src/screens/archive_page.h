#pragma once

#include "interactions/cloud_capture_dialog.h"
#include "interactions/notes_export.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppServices;
class LearningArchive;

// The learning archive page's model: the account's bookmarks and cloud captures grouped by
// lesson, loaded when the page gets its services and whenever the student pulls or presses
// reload. Opening a bookmark asks the window for the study page at its lesson and position.
// "导出笔记" writes the notes and bookmarks of one of the account's courses.
class ArchivePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The reload button's label: "刷新", or "正在刷新" while loading.
    Q_PROPERTY(QString reloadLabel READ reloadLabel NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Rows in display order with roles itemId, groupTitle, title, detail, timeCode, canDelete.
    Q_PROPERTY(QAbstractItemModel *items READ items NOTIFY servicesChanged)
    // The cloud capture dialog of an item being reopened; null while none is open.
    Q_PROPERTY(CloudCaptureDialog *captureDialog READ captureDialog NOTIFY captureDialogChanged)
    // Null until the page has its services.
    Q_PROPERTY(NotesExport *notesExport READ notesExport NOTIFY servicesChanged)
    // The account's courses by their headings, for the choice of the course to export.
    Q_PROPERTY(QStringList courseTitles READ courseTitles NOTIFY coursesChanged)
public:
    static inline const QString noCourseText = QStringLiteral("当前账号还没有课程，暂无笔记可导出");

    explicit ArchivePage(QObject *parent = nullptr);

    AppServices *services() const { return m_services; }
    // Set once by the view; the first load starts then.
    void setServices(AppServices *services);

    bool loading() const;
    QString reloadLabel() const;
    QString message() const;
    QAbstractItemModel *items() const;
    CloudCaptureDialog *captureDialog() const { return m_captureDialog; }
    NotesExport *notesExport() const { return m_notesExport; }
    QStringList courseTitles() const;

public slots:
    void reload();
    void open(int row);
    void remove(int row);
    // "导出笔记": exports the account's one course, or asks which one when there are several.
    void exportNotes();
    // The course chosen for the export, by its row in courseTitles.
    void exportCourseAt(int row);

signals:
    void servicesChanged();
    void coursesChanged();
    void stateChanged();
    void captureDialogChanged();
    void studyPageRequested(const QString &courseId, const QString &lessonId, qint64 positionMs);
    // The account has several courses: the view offers courseTitles to choose from.
    void courseChoiceRequested();

private:
    QPointer<AppServices> m_services;
    // Opens the cloud capture dialog of a running job; the archive reloads once it closes.
    void openCapture(const QString &lessonId, qint64 positionMs, const QString &jobId);

    LearningArchive *m_archive = nullptr; // child of this object
    NotesExport *m_notesExport = nullptr; // child of this object
    QPointer<CloudCaptureDialog> m_captureDialog;
};
