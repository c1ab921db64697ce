/*
 * Builds a StudySession for a course found in the catalogue, starts its playback and later takes
 * it down. open() puts the player's dependencies together from the process-wide objects in m_deps,
 * and close() expects a session that open() returned. The engine factory must be set before open()
 * can succeed.
 */
#include "screens/study_pages.h"

#include "catalogue/catalogue_store.h"
#include "progress/progress_queue.h"
#include "progress/progress_queues.h"

#include <QQmlEngine>
#include <chrono>

StudyPages::StudyPages(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
}

StudySession *StudyPages::open(const QString &courseId, const QString &lessonId, qint64 positionMs)
{
    const std::optional<CourseRecord> course = m_deps.catalogue.courseById(courseId);
    // A missing engine factory gives null as well, not just an unknown course.
    if (!course || !m_engineFactory)
        return nullptr;

    // The lambdas below outlive this call. Capturing this reference binds them to the
    // ProgressQueues object itself and not to the local name, so that object must outlive the
    // sessions.
    ProgressQueues &queues = m_deps.progressQueues;
    PlayerEngineController::Dependencies deps{
        m_deps.clock,
        m_deps.backend,
        m_deps.account,
        m_deps.device,
        m_deps.messages,
        m_deps.clipboard,
        m_deps.policy,
        m_engineFactory,
        m_deps.fetchSubtitles,
        [&queues](const QString &phone, const Json &record) {
            // The queue is looked up for each record, by the phone that comes with it.
            return queues.queueFor(phone).submit(record);
        },
        [&queues](QObject *context, std::function<void(const Json &)> handler) {
            return QObject::connect(&queues, &ProgressQueues::progressSynchronised, context,
                                    std::move(handler));
        },
        &m_deps.catalogue,
        &m_deps.classLearning,
        &m_deps.guard};
    auto *session = new StudySession(std::move(deps), *course, m_deps.dialogs, m_deps.danmakuPreference, this);
    // Keeps the QML engine from collecting a session it received as a return value; close() or the
    // parent deletes it.
    QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
    // Opened only after construction, when the panel and the interactions are already connected to
    // the player's signals.
    session->player()->open(*course, lessonId, std::chrono::milliseconds(positionMs));
    return session;
}

void StudyPages::close(StudySession *session)
{
    if (!session || session->parent() != this)
        return;
    // The final report is in the queue's hands once close() returns; the engine is released
    // with the controller.
    session->player()->close();
    // Deletion waits for the event loop, so the calling QML code does not lose the object in the
    // middle of the call.
    session->deleteLater();
}
