/*
 * Connects the archive page's view to a LearningArchive and a NotesExport, both built when the
 * services arrive. Before that the getters give false, null or empty values and the public slots
 * do nothing. Changes in the archive and the catalogue are passed on as this object's own signals.
 * A capture requested by the archive opens in a dialog, and its end triggers a reload.
 */
#include "screens/archive_page.h"

#include "catalogue/course_labels.h"
#include "core/clock.h"
#include "interactions/learning_archive.h"
#include "screens/app_services.h"
#include "screens/refresh_command.h"

ArchivePage::ArchivePage(QObject *parent)
    : QObject(parent)
{
}

void ArchivePage::setServices(AppServices *services)
{
    // While one services object is held, another is ignored, since taking it would build a second
    // archive and connect the signals twice.
    if (m_services || !services)
        return;
    m_services = services;
    m_archive = new LearningArchive(
        {*services->backend, *services->account, *services->catalogue, *services->messageBar, *services->dialogs,
         [this](const QString &courseId, const QString &lessonId, qint64 positionMs) {
             emit studyPageRequested(courseId, lessonId, positionMs);
         },
         [this](const QString &lessonId, qint64 positionMs, const QString &jobId) {
             openCapture(lessonId, positionMs, jobId);
         }},
        this);
    connect(m_archive, &LearningArchive::stateChanged, this, &ArchivePage::stateChanged);
    m_notesExport = new NotesExport({*services->backend, *services->account, *services->device,
                                     *services->messageBar, services->clock ? *services->clock : Clock::system()},
                                    this);
    connect(services->catalogue, &CatalogueStore::coursesChanged, this, &ArchivePage::coursesChanged);
    // The items and notesExport properties notify through servicesChanged, so both objects must
    // exist before it is emitted, or a view would re-read null.
    emit servicesChanged();
    emit coursesChanged();
    emit stateChanged();
    reload();
}

bool ArchivePage::loading() const
{
    return m_archive && m_archive->loading();
}

QString ArchivePage::reloadLabel() const
{
    return refreshLabel(loading(), QStringLiteral("刷新"));
}

QString ArchivePage::message() const
{
    return m_archive ? m_archive->message() : QString();
}

QAbstractItemModel *ArchivePage::items() const
{
    return m_archive ? m_archive->items() : nullptr;
}

void ArchivePage::openCapture(const QString &lessonId, qint64 positionMs, const QString &jobId)
{
    // One dialog at a time: a request made while one is open is dropped, not queued.
    if (m_captureDialog)
        return;
    Clock &clock = m_services->clock ? *m_services->clock : Clock::system();
    m_captureDialog = new CloudCaptureDialog({*m_services->backend, clock, *m_services->device}, lessonId,
                                             positionMs, jobId, this);
    connect(m_captureDialog, &CloudCaptureDialog::finished, this, [this] {
        // The dialog is still emitting finished here, so its deletion waits for the event loop.
        // The pointer is cleared before the signal so that the view reads null.
        m_captureDialog->deleteLater();
        m_captureDialog = nullptr;
        emit captureDialogChanged();
        reload(); // the job may have finished or failed meanwhile
    });
    emit captureDialogChanged();
    m_captureDialog->open();
}

void ArchivePage::reload()
{
    if (m_archive)
        m_archive->reload();
}

void ArchivePage::open(int row)
{
    if (m_archive)
        m_archive->openAt(row);
}

void ArchivePage::remove(int row)
{
    if (m_archive)
        m_archive->deleteAt(row);
}

QStringList ArchivePage::courseTitles() const
{
    QStringList titles;
    if (m_services) {
        // Titles keep the catalogue's order, because exportCourseAt uses the same row as an index
        // into courses().
        for (const CourseRecord &course : m_services->catalogue->courses())
            titles.append(displayTitle(course));
    }
    return titles;
}

void ArchivePage::exportNotes()
{
    if (!m_services)
        return;
    const qsizetype courses = m_services->catalogue->courses().size();
    if (courses == 0)
        m_services->messageBar->show(noCourseText);
    else if (courses == 1)
        exportCourseAt(0);
    else
        emit courseChoiceRequested();
}

void ArchivePage::exportCourseAt(int row)
{
    // The row is checked against the catalogue as it is now, which may differ from the list the
    // view offered. With three courses, rows 0 to 2 pass and -1 or 3 returns.
    if (!m_notesExport || row < 0 || row >= m_services->catalogue->courses().size())
        return;
    QCoro::connect(m_notesExport->exportCourse(m_services->catalogue->courses().at(row)), this, [] {});
}
