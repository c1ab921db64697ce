#pragma once

#include "catalogue/course_record.h"
#include "catalogue/live_session_record.h"
#include "catalogue/material_record.h"
#include "catalogue/service_group_record.h"
#include "catalogue/study_track.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class BackendClient;
class MessageBar;

// What the signed-in account may study: courses with their lessons, materials, service
// groups, live sessions and the study track, filled from the sign-in answer and by the two
// refreshes (which leave the live sessions alone), with locally known lesson progress
// written in between. The screens turn the lists into list models of their own.
class CatalogueStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString studyTrack READ studyTrackKeyText NOTIFY studyTrackChanged)
    Q_PROPERTY(QString studyTrackLabel READ studyTrackLabelText NOTIFY studyTrackChanged)
    Q_PROPERTY(bool coursesLoading READ coursesLoading NOTIFY coursesLoadingChanged)
    Q_PROPERTY(bool materialsLoading READ materialsLoading NOTIFY materialsLoadingChanged)
public:
    // Receivers of the sign-in answer's collections that other holders keep. Each is given
    // the raw value; an unset receiver is skipped.
    struct BootstrapSinks
    {
        // Always called with classLearning (null when missing) and whether
        // classLearningPending is the boolean true, which asks for the deferred load.
        std::function<void(const Json &classLearning, bool pending)> classLearning;
        // Called only when watermarkPolicy is an object.
        std::function<void(const Json &)> watermarkPolicy;
    };

    CatalogueStore(BackendClient &backend, MessageBar &messages, QObject *parent = nullptr);

    void setBootstrapSinks(BootstrapSinks sinks);

    const QList<CourseRecord> &courses() const { return m_courses; }
    const QList<MaterialRecord> &materials() const { return m_materials; }
    const QList<ServiceGroupRecord> &serviceGroups() const { return m_serviceGroups; }
    const QList<LiveSessionRecord> &liveSessions() const { return m_liveSessions; }
    StudyTrack studyTrack() const { return m_studyTrack; }
    int courseGeneration() const { return m_courseGeneration; }
    int materialGeneration() const { return m_materialGeneration; }
    bool coursesLoading() const { return m_courseRefreshes > 0; }
    bool materialsLoading() const { return m_materialRefreshes > 0; }

    // The first course with this id, if any.
    std::optional<CourseRecord> courseById(const QString &courseId) const;
    // The first live session with this id, if any.
    std::optional<LiveSessionRecord> liveSessionById(const QString &liveId) const;
    // courseLabel with the course's position in the store (index 0 of 1 when absent).
    QString courseLabelInStore(const CourseRecord &course) const;
    // courseLabelInStore of the session's course; "" when the store has no such course.
    QString courseLabelOf(const LiveSessionRecord &session) const;

    // Replaces every value from a sign-in or resume answer; ignored unless it succeeded.
    // Refreshes still under way are dropped when they finish.
    void applyCatalogue(const Json &bootstrap);

    // Fetch the course list again and merge it with local lesson progress; true when the
    // store was updated. A late answer (newer refresh or sign-in, changed session) is dropped.
    QCoro::Task<bool> refreshCourses();
    // Fetch the course list again for its materials only; true when the store was updated.
    QCoro::Task<bool> refreshMaterials();

    // Writes a progress event of the signed-in account into the lesson records. An empty
    // course id applies to the lesson in every course; an event older than the stored
    // progress keeps the stored position but can still mark the lesson completed.
    void applyLocalProgress(const QString &courseId, const QString &lessonId, qint64 positionMs,
                            qint64 durationMs, qint64 occurredAtMs, bool completed);

    QString studyTrackKeyText() const { return studyTrackKey(m_studyTrack); }
    QString studyTrackLabelText() const { return studyTrackLabel(m_studyTrack); }

    // The refresh commands of the course and materials pages: refresh and report the result
    // on the message bar. A refresh overtaken by a newer one or by a session change reports
    // nothing, since the newer one (or the sign-in screen) speaks for it.
    QCoro::Task<> refreshCoursesAndReport();
    QCoro::Task<> refreshMaterialsAndReport();

public slots:
    // Refreshes started on the portal's behalf without a message.
    void startCourseRefresh();
    void startMaterialRefresh();

signals:
    void coursesChanged();
    void materialsChanged();
    void serviceGroupsChanged();
    // Also emitted when the courses change, since a session shows its course's label.
    void liveSessionsChanged();
    void studyTrackChanged();
    void coursesLoadingChanged();
    void materialsLoadingChanged();

private:
    enum class RefreshOutcome { updated, failed, overtaken };
    enum class RefreshKind { courses, materials };

    QCoro::Task<RefreshOutcome> runRefresh(RefreshKind kind);
    QCoro::Task<> refreshWithMessage(RefreshKind kind);
    QList<CourseRecord> mergeWithCurrent(QList<CourseRecord> fresh) const;
    void setRefreshing(RefreshKind kind, int delta);

    void publishCourses(QList<CourseRecord> courses);
    void publishMaterials(QList<MaterialRecord> materials);
    void publishServiceGroups(QList<ServiceGroupRecord> groups);
    void publishLiveSessions(QList<LiveSessionRecord> sessions);

    BackendClient &m_backend;
    MessageBar &m_messages;
    BootstrapSinks m_sinks;

    StudyTrack m_studyTrack = StudyTrack::undecided;
    QList<CourseRecord> m_courses;
    QList<MaterialRecord> m_materials;
    QList<ServiceGroupRecord> m_serviceGroups;
    QList<LiveSessionRecord> m_liveSessions;
    int m_courseGeneration = 0;
    int m_materialGeneration = 0;
    int m_courseRefreshes = 0;
    int m_materialRefreshes = 0;
};
