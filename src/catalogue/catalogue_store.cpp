/*
 * Holds the account's catalogue as lists that are replaced whole and announced by change signals.
 * applyCatalogue fills all of them from a sign-in answer, while runRefresh, which every refresh
 * command ends up in, fetches the course list again and replaces either the courses or the
 * materials. Two generation counters keep these paths apart: applyCatalogue raises both, a refresh
 * raises the one of its kind, and an answer whose number is no longer current is dropped. Progress
 * written by applyLocalProgress survives a course refresh because mergeWithCurrent carries it into
 * the fetched list.
 */
#include "catalogue/catalogue_store.h"

#include "backend/backend_client.h"
#include "catalogue/catalogue_logging.h"
#include "catalogue/course_labels.h"
#include "core/tolerant_readers.h"
#include "core/message_bar.h"

#include <QHash>
#include <QPointer>

using std::chrono::milliseconds;

namespace {

// Server progress meets local progress: the newer report gives position and duration,
// completion is never taken back.
LessonRecord mergeLesson(const LessonRecord &current, const LessonRecord &fresh)
{
    // At equal times the fresh record wins. A current record from time 200 at 50 s and a fresh one
    // from time 100 at 30 s give 50 s and time 200.
    const LessonRecord &newer =
        fresh.progressUpdatedAtMs < current.progressUpdatedAtMs ? current : fresh;
    LessonRecord::Changes changes;
    changes.savedPosition = newer.savedPosition;
    changes.savedDuration = newer.savedDuration;
    changes.completed = current.completed || fresh.completed;
    changes.progressUpdatedAtMs = std::max(current.progressUpdatedAtMs, fresh.progressUpdatedAtMs);
    // Starts from the fresh record, so the fields not named in the changes are the server's.
    return fresh.withChanges(changes);
}

} // namespace

CatalogueStore::CatalogueStore(BackendClient &backend, MessageBar &messages, QObject *parent)
    : QObject(parent), m_backend(backend), m_messages(messages)
{
}

void CatalogueStore::setBootstrapSinks(BootstrapSinks sinks)
{
    // An answer applied before this call is not replayed, so the receivers have to be set before
    // the first applyCatalogue.
    m_sinks = std::move(sinks);
}

std::optional<CourseRecord> CatalogueStore::courseById(const QString &courseId) const
{
    for (const CourseRecord &course : m_courses) {
        if (course.courseId == courseId)
            return course;
    }
    return std::nullopt;
}

std::optional<LiveSessionRecord> CatalogueStore::liveSessionById(const QString &liveId) const
{
    for (const LiveSessionRecord &session : m_liveSessions) {
        if (session.id == liveId)
            return session;
    }
    return std::nullopt;
}

QString CatalogueStore::courseLabelOf(const LiveSessionRecord &session) const
{
    // The copy found by id does not know its position, so courseLabelInStore searches the list
    // once more for it.
    const std::optional<CourseRecord> course = courseById(session.courseId);
    return course ? courseLabelInStore(*course) : QString();
}

QString CatalogueStore::courseLabelInStore(const CourseRecord &course) const
{
    // The label is made from the position and the list size: the second of five courses passes
    // index 1 and size 5.
    for (qsizetype index = 0; index < m_courses.size(); ++index) {
        if (course.isSameCourse(m_courses.at(index)))
            return courseLabel(course, index, m_courses.size());
    }
    return courseLabel(course, 0, 1);
}

void CatalogueStore::applyCatalogue(const Json &bootstrap)
{
    if (!isTrue(bootstrap, "success"))
        return;
    // A refresh still awaiting its answer now finds a different number and ends as overtaken, so
    // it cannot overwrite this catalogue with older data.
    ++m_courseGeneration;
    ++m_materialGeneration;

    // The track comes first because the courses are sorted by it, here and in later refreshes.
    const StudyTrack track = studyTrackOf(bootstrap);
    const bool trackChanged = track != m_studyTrack;
    m_studyTrack = track;

    QList<CourseRecord> courses =
        sortCoursesByTrack(parseCourses(fieldOf(bootstrap, "courses")), m_studyTrack);
    QList<MaterialRecord> materials = parseMaterials(fieldOf(bootstrap, "materials"));
    if (materials.isEmpty())
        materials = collectMaterials(courses);
    // Materials and groups are both gathered from the courses before publishCourses is given the
    // list by move.
    QList<ServiceGroupRecord> groups;
    for (const CourseRecord &course : courses)
        groups.append(course.serviceGroups);

    // Signals start only when all course data is built. The lists are then published one after
    // another, so a slot called directly by coursesChanged still sees the previous materials,
    // groups and live sessions.
    if (trackChanged)
        emit studyTrackChanged();
    publishCourses(std::move(courses));
    publishMaterials(std::move(materials));
    publishServiceGroups(std::move(groups));
    publishLiveSessions(parseLiveSessions(fieldOf(bootstrap, "liveSessions")));

    if (m_sinks.classLearning)
        m_sinks.classLearning(fieldOf(bootstrap, "classLearning"),
                              isTrue(bootstrap, "classLearningPending"));
    const Json &policy = fieldOf(bootstrap, "watermarkPolicy");
    if (m_sinks.watermarkPolicy && policy.is_object())
        m_sinks.watermarkPolicy(policy);
}

QCoro::Task<bool> CatalogueStore::refreshCourses()
{
    const RefreshOutcome outcome = co_await runRefresh(RefreshKind::courses);
    // An overtaken refresh gives false just like a failed one; callers who need the difference use
    // runRefresh.
    co_return outcome == RefreshOutcome::updated;
}

QCoro::Task<bool> CatalogueStore::refreshMaterials()
{
    const RefreshOutcome outcome = co_await runRefresh(RefreshKind::materials);
    co_return outcome == RefreshOutcome::updated;
}

QCoro::Task<CatalogueStore::RefreshOutcome> CatalogueStore::runRefresh(RefreshKind kind)
{
    QPointer<CatalogueStore> self(this);
    const BackendClient::Session session = m_backend.session();
    // Leaves before the counters move, so there is nothing to undo. refreshWithMessage reports
    // this as a failure.
    if (!session.isSignedIn())
        co_return RefreshOutcome::failed;

    // A reference to the member, while started is a copy: comparing the two after the await shows
    // whether the counter was raised meanwhile. Of two course refreshes numbered 5 and 6 only
    // number 6 may publish, whichever answer arrives first. Courses and materials count
    // separately, so they do not overtake each other.
    int &generation = kind == RefreshKind::courses ? m_courseGeneration : m_materialGeneration;
    const int started = ++generation;
    setRefreshing(kind, +1);

    Json data = Json::object();
    data["phone"] = toStdString(session.phone);
    const BackendResult answer =
        co_await m_backend.call(QString::fromLatin1("listMyCourses"), std::move(data));
    if (!self)
        co_return RefreshOutcome::overtaken;
    // Comes after the check of self, since it changes members, and before the returns below, so
    // that an overtaken or failed refresh also ends its share of the loading state.
    setRefreshing(kind, -1);

    // The session is compared as well, so that courses fetched for one account do not land in the
    // catalogue of another.
    if (m_backend.session() != session || generation != started)
        co_return RefreshOutcome::overtaken;
    const Json &courses = fieldOf(answer, "courses");
    // Success without a courses array is a failure and keeps the current list. An empty array is a
    // valid answer and empties it.
    if (!isTrue(answer, "success") || !courses.is_array()) {
        // The code says why (transport, session, server); the request id finds it in the
        // backend's log. The answer's message is for the student and stays out.
        qCWarning(lcCatalogueRefresh).noquote()
            << (kind == RefreshKind::courses ? "course" : "material") << "refresh failed:"
            << textOf(answer, "code", QStringLiteral("no code")) << "request"
            << textOf(answer, "requestId");
        co_return RefreshOutcome::failed;
    }

    // Both kinds read the same answer, but a material refresh leaves the courses as they are, even
    // if the answer holds newer ones.
    if (kind == RefreshKind::courses)
        publishCourses(mergeWithCurrent(sortCoursesByTrack(parseCourses(courses), m_studyTrack)));
    else
        publishMaterials(collectMaterials(parseCourses(courses)));
    co_return RefreshOutcome::updated;
}

QList<CourseRecord> CatalogueStore::mergeWithCurrent(QList<CourseRecord> fresh) const
{
    // Maps each id to its position in the current list. Empty ids are left out and the first of
    // two equal ids wins, as in courseById.
    QHash<QString, qsizetype> currentById;
    for (qsizetype index = 0; index < m_courses.size(); ++index) {
        const QString &id = m_courses.at(index).courseId;
        if (!id.isEmpty() && !currentById.contains(id))
            currentById.insert(id, index);
    }
    for (CourseRecord &course : fresh) {
        const auto twin = currentById.constFind(course.courseId);
        // A course new to the store keeps the server's lessons unchanged. One that is missing from
        // the fresh list drops out, since only the fresh list is walked.
        if (course.courseId.isEmpty() || twin == currentById.constEnd())
            continue;
        const QList<LessonRecord> &currentLessons = m_courses.at(*twin).lessons;
        QHash<QString, qsizetype> lessonById;
        for (qsizetype index = 0; index < currentLessons.size(); ++index) {
            const QString &id = currentLessons.at(index).lessonId;
            if (!id.isEmpty() && !lessonById.contains(id))
                lessonById.insert(id, index);
        }
        // The fresh course decides which lessons exist and in what order; the current one
        // contributes only progress.
        QList<LessonRecord> merged;
        merged.reserve(course.lessons.size());
        for (const LessonRecord &lesson : std::as_const(course.lessons)) {
            const auto old = lessonById.constFind(lesson.lessonId);
            if (lesson.lessonId.isEmpty() || old == lessonById.constEnd())
                merged.append(lesson);
            else
                merged.append(mergeLesson(currentLessons.at(*old), lesson));
        }
        course = course.withLessons(std::move(merged));
    }
    return fresh;
}

void CatalogueStore::applyLocalProgress(const QString &courseId, const QString &lessonId,
                                        qint64 positionMs, qint64 durationMs,
                                        qint64 occurredAtMs, bool completed)
{
    if (lessonId.isEmpty())
        return;
    // Works on a copy that is published only if a lesson matched, so an event for an unknown
    // lesson emits no signal.
    QList<CourseRecord> courses = m_courses;
    bool replaced = false;
    for (CourseRecord &course : courses) {
        if (!courseId.isEmpty() && course.courseId != courseId)
            continue;
        const auto lesson =
            std::find_if(course.lessons.cbegin(), course.lessons.cend(),
                         [&](const LessonRecord &candidate) { return candidate.lessonId == lessonId; });
        if (lesson == course.lessons.cend())
            continue;
        LessonRecord::Changes changes;
        // With stored progress from time 200, a completed event from time 150 leaves position,
        // duration and time alone but still marks the lesson completed. An event from exactly 200
        // sets the position.
        if (occurredAtMs >= lesson->progressUpdatedAtMs) {
            changes.savedPosition = milliseconds(positionMs);
            changes.savedDuration = milliseconds(durationMs);
        }
        changes.completed = lesson->completed || completed;
        changes.progressUpdatedAtMs = std::max(lesson->progressUpdatedAtMs, occurredAtMs);
        QList<LessonRecord> lessons = course.lessons;
        // The iterator points into course.lessons, which the assignment to course below replaces,
        // so its last use has to be here. Its offset is valid in the copy because both lists have
        // the same order.
        lessons[lesson - course.lessons.cbegin()] = lesson->withChanges(changes);
        course = course.withLessons(std::move(lessons));
        replaced = true;
    }
    if (replaced)
        publishCourses(std::move(courses));
}

QCoro::Task<> CatalogueStore::refreshCoursesAndReport()
{
    return refreshWithMessage(RefreshKind::courses);
}

QCoro::Task<> CatalogueStore::refreshMaterialsAndReport()
{
    return refreshWithMessage(RefreshKind::materials);
}

void CatalogueStore::startCourseRefresh()
{
    // The empty callback discards the outcome; a failed answer still leaves its warning in the
    // log.
    QCoro::connect(runRefresh(RefreshKind::courses), this, [](RefreshOutcome) {});
}

void CatalogueStore::startMaterialRefresh()
{
    QCoro::connect(runRefresh(RefreshKind::materials), this, [](RefreshOutcome) {});
}

QCoro::Task<> CatalogueStore::refreshWithMessage(RefreshKind kind)
{
    QPointer<CatalogueStore> self(this);
    const RefreshOutcome outcome = co_await runRefresh(kind);
    // The store may also go away during this await, so self is checked before m_messages is used.
    if (!self || outcome == RefreshOutcome::overtaken)
        co_return;
    const bool courses = kind == RefreshKind::courses;
    if (outcome == RefreshOutcome::updated)
        m_messages.show(courses ? QString::fromUtf8("课程已更新") : QString::fromUtf8("资料已更新"));
    else if (courses)
        m_messages.show(QString::fromUtf8("课程刷新失败，请检查网络后重试"));
    else
        m_messages.show(QString::fromUtf8("资料刷新失败，请检查网络后重试"));
}

void CatalogueStore::setRefreshing(RefreshKind kind, int delta)
{
    if (kind == RefreshKind::courses) {
        // Overlapping refreshes each add one, so loading stays true until the last of them is
        // back.
        m_courseRefreshes += delta;
        emit coursesLoadingChanged();
    } else {
        m_materialRefreshes += delta;
        emit materialsLoadingChanged();
    }
}

void CatalogueStore::publishCourses(QList<CourseRecord> courses)
{
    m_courses = std::move(courses);
    emit coursesChanged();
    emit liveSessionsChanged();
}

void CatalogueStore::publishMaterials(QList<MaterialRecord> materials)
{
    m_materials = std::move(materials);
    emit materialsChanged();
}

void CatalogueStore::publishServiceGroups(QList<ServiceGroupRecord> groups)
{
    m_serviceGroups = std::move(groups);
    emit serviceGroupsChanged();
}

void CatalogueStore::publishLiveSessions(QList<LiveSessionRecord> sessions)
{
    m_liveSessions = std::move(sessions);
    emit liveSessionsChanged();
}

