/*
 * Drives a CatalogueStore against a scripted backend: a sign-in answer goes in through
 * applyCatalogue, later answers to listMyCourses come from the fake transport, and the checks read
 * the store's records, generation counters, signals and the messages shown. Each test and data row
 * gets its own backend, message bar and store from init, with a phone and a token already set.
 * Refreshes are coroutines, so a test either awaits the task for its boolean result or starts the
 * reporting variant and polls until a message or a flag turns up. Answers are scripted before the
 * refresh that uses them starts.
 */
#include "catalogue/catalogue_store.h"
#include "core/message_bar.h"
#include "support/async_test.h"
#include "support/fake_transport.h"

#include <QSignalSpy>
#include <QtTest>

using std::chrono::milliseconds;

namespace {

Json json(const char *text)
{
    return Json::parse(text);
}

// A signed-in account with two courses; C1's lesson L1 has server progress from time 100.
Json bootstrap()
{
    // C0 comes first here but C1 matches the physics direction, so sorting has to swap them. M0
    // sits in both courses to show that duplicates are removed. L2 shares L1's timestamp but
    // stands at position 0, so an update that hits the wrong lesson is noticed.
    return json(R"({
        "success": true,
        "userProfile": {"primaryDirection": "physics"},
        "courses": [
            {"id": "C0", "directionId": "grid",
             "serviceGroups": [{"id": "G0", "schoolName": "甲大学"}],
             "materials": [{"id": "M0"}]},
            {"id": "C1", "directionName": "物理学",
             "serviceGroups": [{"id": "G1"}, {"id": "G2"}],
             "materials": [{"id": "M1"}, {"id": "M0"}],
             "lessons": [
                {"id": "L1", "progress": {"positionMs": 1000, "durationMs": 60000, "updatedAtMs": 100}},
                {"id": "L2", "progress": {"positionMs": 0, "durationMs": 60000, "updatedAtMs": 100}}
             ]}
        ]
    })");
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
QStringList idsOf(const QList<CourseRecord> &courses)
{
    QStringList ids;
    for (const CourseRecord &course : courses)
        ids.append(course.courseId);
    return ids;
}

// The reference points into the store's own records, so take it again after anything that replaces
// or changes the courses. The index follows the lesson order within the course and must exist.
const LessonRecord &lessonOf(const CatalogueStore &store, const QString &courseId, qsizetype index)
{
    for (const CourseRecord &course : store.courses()) {
        if (course.courseId == courseId)
            return course.lessons.at(index);
    }
    // Ends the test run for an unknown course; qFatal does not return, so no value is needed after
    // the loop.
    qFatal("no such course");
}

} // namespace

// QtTest runs each private slot as a test, apart from init, cleanup and the slots ending in _data,
// which supply the rows for the slot of the same name. init and cleanup run around each row, so
// nothing carries over from one row to the next.
class CatalogueStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applyCatalogueFillsEveryValue();
    void applyCatalogueHandsOnOtherCollections();
    void applyCatalogueIgnoresFailedAnswer();
    void topLevelMaterialsWin();

    void refreshMergesWithLocalProgress();
    void refreshMaterialsCollectsFromCourses();
    void refreshFailures_data();
    void refreshFailures();
    void newerRefreshDropsLateAnswer();
    void bootstrapDropsRefreshUnderWay();
    void sessionChangeDropsAnswer();

    void localProgress_data();
    void localProgress();
    void localProgressWithoutMatchPublishesNothing();

    void labelsInStore();
    void liveSessionsFromSignInOnly();
    void materialKindAndDetail();

private:
    QStringList shownMessages() const { return m_shown; }

    // The store is built from the client and the message bar and is therefore declared after both:
    // members are destroyed in reverse order, so it goes first.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MessageBar> m_messages;
    std::unique_ptr<CatalogueStore> m_store;
    // The non-empty texts of the message bar since init, in order. Keeping a list instead of the
    // last text makes an unexpected extra message fail a comparison.
    QStringList m_shown;
};

// Builds the parts in the order they depend on each other and leaves the account signed in, but
// with no catalogue applied yet.
void CatalogueStoreTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // Phone and token are both part of the session. Tests change one or the other later to see
    // whether the store notices.
    m_backend->client.setAccountPhone(QStringLiteral("13800000000"));
    m_backend->client.setSessionToken(QStringLiteral("token-1"));
    m_messages = std::make_unique<MessageBar>(std::chrono::hours(1));
    m_shown.clear();
    // A change to empty text is no message, so it stays out of the record.
    connect(m_messages.get(), &MessageBar::textChanged, this, [this] {
        if (!m_messages->text().isEmpty())
            m_shown.append(m_messages->text());
    });
    m_store = std::make_unique<CatalogueStore>(m_backend->client, *m_messages);
}

// Undoes init in reverse, so that the store is gone before the message bar and the client it was
// given.
void CatalogueStoreTest::cleanup()
{
    m_store.reset();
    m_messages.reset();
    m_backend.reset();
}

// A single sign-in answer has to set the track, courses, materials and groups together and emit
// each watched signal just once.
void CatalogueStoreTest::applyCatalogueFillsEveryValue()
{
    QSignalSpy courses(m_store.get(), &CatalogueStore::coursesChanged);
    QSignalSpy track(m_store.get(), &CatalogueStore::studyTrackChanged);
    m_store->applyCatalogue(bootstrap());

    QCOMPARE(m_store->studyTrack(), StudyTrack::physics);
    QCOMPARE(track.count(), 1);
    QCOMPARE(courses.count(), 1);
    QCOMPARE(idsOf(m_store->courses()), (QStringList{"C1", "C0"})); // the physics course first
    QCOMPARE(m_store->materials().size(), 2); // collected from the courses, M0 once
    // C1 now leads with M1 and M0, and the M0 of C0 is dropped as a duplicate, which leaves M1,
    // M0.
    QCOMPARE(m_store->materials().at(0).materialId, "M1");
    QCOMPARE(m_store->serviceGroups().size(), 3); // course order after sorting
    // C1 gives G1 and G2, then C0 gives G0, so G0 moves from first in the answer to last.
    QCOMPARE(m_store->serviceGroups().at(0).groupId, "G1");
    QCOMPARE(m_store->serviceGroups().at(2).groupId, "G0");
    // One bootstrap brings both counters to 1. The refresh tests count on from there.
    QCOMPARE(m_store->courseGeneration(), 1);
    QCOMPARE(m_store->materialGeneration(), 1);
    // Read by name through Qt's property system, the track is a text key with a separate label,
    // not the enum value compared above.
    QCOMPARE(m_store->property("studyTrack").toString(), "physics");
    QCOMPARE(m_store->property("studyTrackLabel").toString(), "物理");
}

// Parts of the sign-in answer meant for other holders leave the store through callbacks. Each call
// is recorded under a name, so the checks cover how often a sink ran as well as what it got.
void CatalogueStoreTest::applyCatalogueHandsOnOtherCollections()
{
    QMap<QString, QList<Json>> received;
    CatalogueStore::BootstrapSinks sinks;
    // The name is captured by value because the returned lambda lives on after the parameter is
    // gone; the map is shared by reference.
    const auto recordInto = [&received](const QString &name) {
        return [&received, name](const Json &value) { received[name].append(value); };
    };
    // This sink takes two arguments, so the value and the pending flag are recorded under separate
    // keys.
    sinks.classLearning = [&received](const Json &value, bool pending) {
        received["class"].append(value);
        received["pending"].append(Json(pending));
    };
    sinks.watermarkPolicy = recordInto("policy");
    m_store->setBootstrapSinks(sinks);

    m_store->applyCatalogue(json(R"({"success": true,
        "classLearning": {"rows": []}, "classLearningPending": true,
        "watermarkPolicy": {"enabled": true}})"));
    QCOMPARE(received["class"], (QList<Json>{json(R"({"rows": []})")}));
    QCOMPARE(received["pending"], (QList<Json>{Json(true)}));
    QCOMPARE(received["policy"], (QList<Json>{json(R"({"enabled": true})")}));

    // Missing collections reset their holders; only the boolean true asks for the deferred
    // load, and a policy that is not an object is not handed on.
    received.clear();
    m_store->applyCatalogue(json(R"({"success": true, "classLearningPending": "true",
                                     "watermarkPolicy": "strict"})"));
    // A default Json is null: the sink still runs once, with null, so its holder can drop an
    // earlier value.
    QCOMPARE(received["class"], (QList<Json>{Json()}));
    QCOMPARE(received["pending"], (QList<Json>{Json(false)}));
    QVERIFY(!received.contains("policy"));

    // Unset sinks are skipped.
    m_store->setBootstrapSinks({});
    m_store->applyCatalogue(bootstrap());
    QCOMPARE(m_store->courses().size(), 2);
}

// Success has to be the boolean true. The text "true" counts as a failure, although the answer has
// a well-formed empty course list; had it been accepted, both courses would be gone and the
// generation would be 2.
void CatalogueStoreTest::applyCatalogueIgnoresFailedAnswer()
{
    m_store->applyCatalogue(bootstrap());
    QSignalSpy courses(m_store.get(), &CatalogueStore::coursesChanged);
    m_store->applyCatalogue(json(R"({"success": "true", "courses": []})"));
    QCOMPARE(courses.count(), 0);
    QCOMPARE(m_store->courses().size(), 2);
    QCOMPARE(m_store->courseGeneration(), 1);
}

// A materials list at the top level replaces the collection from the courses, so neither M1 nor M0
// appears. TOP is marked deleted and filtered out, which leaves one of the two entries.
void CatalogueStoreTest::topLevelMaterialsWin()
{
    Json answer = bootstrap();
    answer["materials"] = json(R"([{"id": "TOP", "status": "deleted"}, {"id": "TOP2"}])");
    m_store->applyCatalogue(answer);
    QCOMPARE(m_store->materials().size(), 1);
    QCOMPARE(m_store->materials().at(0).materialId, "TOP2");
}

// A refresh takes the server's courses as the new list, yet merges progress lesson by lesson,
// comparing the stored time with the server's time.
void CatalogueStoreTest::refreshMergesWithLocalProgress()
{
    m_store->applyCatalogue(bootstrap());
    // The student watched L1 after the server's last report.
    m_store->applyLocalProgress("C1", "L1", 5000, 60000, 200, false);

    // C9 also has a lesson called L1, with the much later time 999. Matching on the lesson id
    // alone would mix its progress with that of C1's L1.
    m_backend->transport->answer("listMyCourses", json(R"({"success": true, "courses": [
        {"id": "C9", "lessons": [{"id": "L1", "progress": {"positionMs": 9, "updatedAtMs": 999}}]},
        {"id": "C1", "title": "新标题", "lessons": [
            {"id": "L1", "progress": {"positionMs": 2000, "durationMs": 61000, "updatedAtMs": 150, "completed": true}},
            {"id": "L2", "progress": {"positionMs": 7000, "durationMs": 62000, "updatedAtMs": 300}},
            {"id": "L3"}
        ]}
    ]})"));
    // The empty callback is deliberate: the message shown is the sign that the refresh has
    // finished.
    QCoro::connect(m_store->refreshCoursesAndReport(), m_store.get(), [] {});
    QTRY_COMPARE(shownMessages(), QStringList{"课程已更新"});

    QCOMPARE(m_backend->transport->sentFor("listMyCourses").at(0)["phone"], "13800000000");
    QCOMPARE(idsOf(m_store->courses()), (QStringList{"C9", "C1"})); // neither is physics: server order
    QCOMPARE(m_store->courses().at(1).title, "新标题");
    // The stored time 200 beats the server's 150, so 5000 of 60000 stays instead of 2000 of 61000.
    // Completion does not follow the times: the server's true is taken over even though its
    // position loses.
    const LessonRecord &l1 = lessonOf(*m_store, "C1", 0);
    QCOMPARE(l1.savedPosition, milliseconds(5000)); // local report is newer
    QCOMPARE(l1.savedDuration, milliseconds(60000));
    QVERIFY(l1.completed); // the server's completion is kept
    QCOMPARE(l1.progressUpdatedAtMs, 200);
    // Here the server's time 300 beats the 100 from the bootstrap, so position and time both come
    // from the refresh.
    const LessonRecord &l2 = lessonOf(*m_store, "C1", 1);
    QCOMPARE(l2.savedPosition, milliseconds(7000)); // server report is newer
    QCOMPARE(l2.progressUpdatedAtMs, 300);
    QCOMPARE(lessonOf(*m_store, "C1", 2).lessonId, "L3");
    QCOMPARE(lessonOf(*m_store, "C9", 0).savedPosition, milliseconds(9)); // no twin: unchanged
    QVERIFY(!m_store->coursesLoading());
}

// A materials refresh sends the same listMyCourses request but, unlike sign-in, skips the
// top-level list and collects from the courses. N2 is offline and dropped. The answer's single
// course must not touch the store's two, and no course signal may fire.
void CatalogueStoreTest::refreshMaterialsCollectsFromCourses()
{
    m_store->applyCatalogue(bootstrap());
    QSignalSpy courses(m_store.get(), &CatalogueStore::coursesChanged);
    m_backend->transport->answer("listMyCourses", json(R"({"success": true,
        "materials": [{"id": "IGNORED"}],
        "courses": [{"id": "C1", "materials": [{"id": "N1"}, {"id": "N2", "status": "offline"}]}]})"));
    QCoro::connect(m_store->refreshMaterialsAndReport(), m_store.get(), [] {});
    QTRY_COMPARE(shownMessages(), QStringList{"资料已更新"});
    QCOMPARE(m_store->materials().size(), 1);
    QCOMPARE(m_store->materials().at(0).materialId, "N1");
    QCOMPARE(courses.count(), 0);
    QCOMPARE(m_store->courses().size(), 2);
}

// Each row is one way for a refresh to fail, with the message the student should see. The signedIn
// column set to false removes the token and leaves the phone.
void CatalogueStoreTest::refreshFailures_data()
{
    QTest::addColumn<bool>("materials");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    const QString courseFailure = "课程刷新失败，请检查网络后重试";
    const QString materialFailure = "资料刷新失败，请检查网络后重试";
    // The answer carries a text of its own in msg, but the expected message is the fixed one for
    // courses or materials.
    const QByteArray rejected = R"({"success": false, "code": "NETWORK_TIMEOUT", "msg": "连接超时"})";
    QTest::newRow("courses rejected") << false << true << rejected << courseFailure;
    // An object in place of the array is a failure, not an empty list, so the courses already held
    // survive.
    QTest::newRow("courses not an array")
        << false << true << QByteArray(R"({"success": true, "courses": {}})") << courseFailure;
    QTest::newRow("success only as text")
        << false << true << QByteArray(R"({"success": "true", "courses": []})") << courseFailure;
    // The answer itself would be accepted, so the failure can only come from the missing session.
    QTest::newRow("nobody signed in") << false << false << QByteArray(R"({"success": true, "courses": []})")
                                      << courseFailure;
    QTest::newRow("materials rejected") << true << true << rejected << materialFailure;
    QTest::newRow("materials without courses")
        << true << true << QByteArray(R"({"success": true})") << materialFailure;
}

// Fails twice per row: first through the plain refresh, for its result and the untouched records,
// then through the reporting variant, for the message.
void CatalogueStoreTest::refreshFailures()
{
    QFETCH(bool, materials);
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    m_store->applyCatalogue(bootstrap());
    if (!signedIn)
        m_backend->client.setSessionToken({});
    // An answer set this way serves repeated requests, so the second refresh below gets it too;
    // enqueue, used for overlapping refreshes, hands out one answer per request.
    m_backend->transport->answer("listMyCourses", Json::parse(answer.toStdString()));
    // These are value copies, so they keep the old records even if the refresh were to change the
    // store's lists.
    const QList<CourseRecord> coursesBefore = m_store->courses();
    const QList<MaterialRecord> materialsBefore = m_store->materials();

    const bool updated = materials ? awaitTask(m_store->refreshMaterials())
                                   : awaitTask(m_store->refreshCourses());
    QVERIFY(!updated);
    // Without a token the refresh gives up before anything is sent, hence the count of 0.
    QCOMPARE(m_backend->transport->sendCount("listMyCourses"), signedIn ? 1 : 0);
    QVERIFY(m_store->courses() == coursesBefore);
    QVERIFY(m_store->materials() == materialsBefore);

    if (materials)
        QCoro::connect(m_store->refreshMaterialsAndReport(), m_store.get(), [] {});
    else
        QCoro::connect(m_store->refreshCoursesAndReport(), m_store.get(), [] {});
    QTRY_COMPARE(shownMessages(), QStringList{message});
}

// Two refreshes overlap and only the later one may write. Each takes the next generation when it
// starts, so the first finds its number outdated once its answer arrives and returns false.
void CatalogueStoreTest::newerRefreshDropsLateAnswer()
{
    m_store->applyCatalogue(bootstrap());
    // The delay keeps the first answer out while the second refresh starts; without it the two
    // might not overlap.
    m_backend->transport->delay = milliseconds(5);
    m_backend->transport->enqueue("listMyCourses", json(R"({"success": true, "courses": [{"id": "OLD"}]})"));
    m_backend->transport->enqueue("listMyCourses", json(R"({"success": true, "courses": [{"id": "NEW"}]})"));

    auto first = m_store->refreshCourses();
    QVERIFY(m_store->coursesLoading());
    auto second = m_store->refreshCourses();
    // Neither task has been awaited yet, but both have already run up to their first suspension: 1
    // from the bootstrap plus 2 refreshes gives 3.
    QCOMPARE(m_store->courseGeneration(), 3);
    // Awaiting takes the task over, so it is moved in and must not be used afterwards.
    QVERIFY(!awaitTask(std::move(first)));
    QVERIFY(awaitTask(std::move(second)));
    QCOMPARE(idsOf(m_store->courses()), QStringList{"NEW"});
    QVERIFY(!m_store->coursesLoading());
    QCOMPARE(m_store->materialGeneration(), 1); // the kinds count separately
}

// A bootstrap raises both generations, so it overtakes a course refresh and a material refresh at
// the same time. Their answers are successful, yet both tasks return false and LATE never enters
// the store.
void CatalogueStoreTest::bootstrapDropsRefreshUnderWay()
{
    m_store->applyCatalogue(bootstrap());
    m_backend->transport->delay = milliseconds(5);
    m_backend->transport->answer("listMyCourses", json(R"({"success": true, "courses": [{"id": "LATE"}]})"));

    auto courses = m_store->refreshCourses();
    auto materials = m_store->refreshMaterials();
    m_store->applyCatalogue(bootstrap());
    QVERIFY(!awaitTask(std::move(courses)));
    QVERIFY(!awaitTask(std::move(materials)));
    QCOMPARE(idsOf(m_store->courses()), (QStringList{"C1", "C0"}));
    QCOMPARE(m_store->materials().at(0).materialId, "M1");

    // Overtaken refreshes report nothing to the student.
    bool reported = false;
    // The callback runs when the task ends. Waiting for it shows that the silence is final and not
    // just a message still to come.
    QCoro::connect(m_store->refreshCoursesAndReport(), m_store.get(), [&reported] { reported = true; });
    m_store->applyCatalogue(bootstrap());
    QTRY_VERIFY(reported);
    QVERIFY(shownMessages().isEmpty());
}

// No newer refresh or bootstrap comes in between here, so the store has to see for itself that the
// phone or the token differs from the one the request started with.
void CatalogueStoreTest::sessionChangeDropsAnswer()
{
    m_store->applyCatalogue(bootstrap());
    m_backend->transport->answer("listMyCourses", json(R"({"success": true, "courses": [{"id": "OTHER"}]})"));
    // Signed out and in again with another phone while the answer was on its way.
    m_backend->transport->setBeforeAnswer([this](const Json &) {
        m_backend->client.setAccountPhone(QStringLiteral("13900000000"));
    });
    QVERIFY(!awaitTask(m_store->refreshCourses()));
    QCOMPARE(idsOf(m_store->courses()), (QStringList{"C1", "C0"}));

    // Puts the first phone back, so that the second round differs in the token alone.
    m_backend->client.setAccountPhone(QStringLiteral("13800000000"));
    m_backend->transport->setBeforeAnswer([this](const Json &) {
        m_backend->client.setSessionToken(QStringLiteral("token-2"));
    });
    bool reported = false;
    QCoro::connect(m_store->refreshCoursesAndReport(), m_store.get(), [&reported] { reported = true; });
    QTRY_VERIFY(reported);
    // Both answers did arrive, so the unchanged courses and the silence come from dropping them,
    // not from requests that were never made.
    QCOMPARE(m_backend->transport->answerCount("listMyCourses"), 2);
    QCOMPARE(idsOf(m_store->courses()), (QStringList{"C1", "C0"}));
    QVERIFY(shownMessages().isEmpty());
}

// L1 starts at position 1000 with time 100, and each row reports position 4000. The rows vary the
// time of the event, the completion and the course id.
void CatalogueStoreTest::localProgress_data()
{
    QTest::addColumn<QString>("courseId");
    QTest::addColumn<QString>("lessonId");
    // Values in the rows are wrapped in qint64 because QtTest insists that each one has exactly
    // the type of its column.
    QTest::addColumn<qint64>("occurredAtMs");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<qint64>("expectedPosition");
    QTest::addColumn<qint64>("expectedUpdatedAt");
    QTest::addColumn<bool>("expectedCompleted");

    QTest::newRow("newer event") << "C1" << "L1" << qint64(200) << false << qint64(4000) << qint64(200) << false;
    // A tie goes to the local event: at time 100 against 100 the position moves to 4000.
    QTest::newRow("same time counts as newer") << "C1" << "L1" << qint64(100) << false << qint64(4000) << qint64(100) << false;
    // Time 50 is behind 100, so position and time stay at 1000 and 100, but completion is still
    // taken from the late event.
    QTest::newRow("older event still completes")
        << "C1" << "L1" << qint64(50) << true << qint64(1000) << qint64(100) << true;
    // An empty course id stands for all courses; C1 is the only one with an L1.
    QTest::newRow("empty course id reaches every course")
        << "" << "L1" << qint64(200) << true << qint64(4000) << qint64(200) << true;
}

void CatalogueStoreTest::localProgress()
{
    QFETCH(QString, courseId);
    QFETCH(QString, lessonId);
    QFETCH(qint64, occurredAtMs);
    QFETCH(bool, completed);
    QFETCH(qint64, expectedPosition);
    QFETCH(qint64, expectedUpdatedAt);
    QFETCH(bool, expectedCompleted);

    m_store->applyCatalogue(bootstrap());
    QSignalSpy courses(m_store.get(), &CatalogueStore::coursesChanged);
    m_store->applyLocalProgress(courseId, lessonId, 4000, 61000, occurredAtMs, completed);
    // The older event changes only the completion, and that too has to be announced, once.
    QCOMPARE(courses.count(), 1);
    const LessonRecord &lesson = lessonOf(*m_store, "C1", 0);
    QCOMPARE(lesson.savedPosition, milliseconds(expectedPosition));
    QCOMPARE(lesson.progressUpdatedAtMs, expectedUpdatedAt);
    QCOMPARE(lesson.completed, expectedCompleted);
    QCOMPARE(lessonOf(*m_store, "C1", 1).savedPosition, milliseconds(0)); // other lessons untouched
}

// An empty lesson id is no wildcard, unlike an empty course id. The other calls name an unknown
// lesson and a course, C0, that has no lessons; none of the three may signal a change.
void CatalogueStoreTest::localProgressWithoutMatchPublishesNothing()
{
    m_store->applyCatalogue(bootstrap());
    QSignalSpy courses(m_store.get(), &CatalogueStore::coursesChanged);
    m_store->applyLocalProgress("C1", "", 4000, 61000, 200, true);
    m_store->applyLocalProgress("C1", "NOPE", 4000, 61000, 200, true);
    m_store->applyLocalProgress("C0", "L1", 4000, 61000, 200, true);
    QCOMPARE(courses.count(), 0);
}

// Class and school names do not serve as a label: A has them and still falls back to its place in
// the list, counted from 1. B is labelled with its studentCourseName.
void CatalogueStoreTest::labelsInStore()
{
    m_store->applyCatalogue(json(R"({"success": true, "courses": [
        {"id": "A", "className": "27考研班", "schoolName": "岚舟教育", "targetSchoolName": "某大学",
         "lessons": [{"id": "L1", "title": "第一讲"}]},
        {"id": "B", "studentCourseName": "冲刺"}
    ]})"));
    QCOMPARE(m_store->courseLabelInStore(m_store->courses().at(0)), "课程 1");
    QCOMPARE(m_store->courseLabelInStore(m_store->courses().at(1)), "冲刺");
    // A course that is not in the store has no place to count, so its label is empty instead of a
    // number.
    CourseRecord stranger;
    stranger.courseId = QStringLiteral("Z");
    QCOMPARE(m_store->courseLabelInStore(stranger), "");
}

// Follows live sessions through sign-in, refresh and the next sign-in. The entry that is not an
// object is skipped, so three entries give two sessions.
void CatalogueStoreTest::liveSessionsFromSignInOnly()
{
    QSignalSpy changed(m_store.get(), &CatalogueStore::liveSessionsChanged);
    m_store->applyCatalogue(json(R"({"success": true,
        "courses": [{"id": "A"}, {"id": "B", "studentCourseName": "冲刺"}],
        "liveSessions": [
            {"id": "V1", "courseId": "A", "className": "27考研班", "schoolName": "某大学",
             "reserved": 12, "handoutCount": 3, "online": 40},
            {"id": "V2", "courseId": "Z"},
            "not a session"
        ]})"));
    QVERIFY(changed.count() > 0);
    QCOMPARE(m_store->liveSessions().size(), 2);
    QCOMPARE(m_store->liveSessionById("V2")->courseId, "Z");
    QVERIFY(!m_store->liveSessionById("V9"));

    // Looks the session up again on each call, so the same lambda can check the labels before and
    // after the refresh.
    const auto courseLabel = [this](int index) { return m_store->courseLabelOf(m_store->liveSessions().at(index)); };
    const LiveSessionRecord &first = m_store->liveSessions().first();
    QCOMPARE(first.id, "V1");
    QCOMPARE(first.online, 40);
    // The answer says nothing about recording, so this is the default for a missing value.
    QVERIFY(first.recordEnabled);
    QCOMPARE(courseLabel(0), "课程 1");
    QCOMPARE(courseLabel(1), ""); // no such course

    // A refresh keeps the sessions but redraws their course labels: A is now the only course.
    changed.clear();
    // The empty liveSessions list is there on purpose: a refresh that read it would clear the two
    // sessions.
    m_backend->transport->answer("listMyCourses", json(R"({"success": true,
        "courses": [{"id": "A"}], "liveSessions": []})"));
    QVERIFY(awaitTask(m_store->refreshCourses()));
    QVERIFY(awaitTask(m_store->refreshMaterials()));
    QVERIFY(changed.count() > 0);
    QCOMPARE(m_store->liveSessions().size(), 2);
    // With a single course in the store, the numbered fallback that gave 课程 1 becomes an empty
    // text.
    QCOMPARE(courseLabel(0), "");

    // The next sign-in answer replaces them; one without any clears them.
    m_store->applyCatalogue(json(R"({"success": true})"));
    QVERIFY(m_store->liveSessions().isEmpty());
}

// The type is shown in upper case, and FILE stands in when it is missing. A lesson id makes the
// material a lesson's (课节资料); without one it counts as the course's (课程资料).
void CatalogueStoreTest::materialKindAndDetail()
{
    m_store->applyCatalogue(json(R"({"success": true, "materials": [
        {"id": "M1", "type": "pdf", "lessonId": "L1"}, {"id": "M2"}]})"));
    const QList<MaterialRecord> &materials = m_store->materials();
    QCOMPARE(kindLabel(materials.at(0)), "PDF");
    QCOMPARE(materialDetailLine(materials.at(0)), "PDF · 课节资料 · 下载需设备校验");
    QCOMPARE(materialDetailLine(materials.at(1)), "FILE · 课程资料 · 下载需设备校验");
}

// Supplies a main with an event loop but no GUI, which the coroutines and the polling checks need.
// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(CatalogueStoreTest)
#include "tst_catalogue_store.moc"
