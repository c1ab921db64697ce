/*
 * Feeds catalogue answers to the portal's models and checks both what they hold and which signals
 * they send. An answer enters directly through applyCatalogue() or by a refresh over the fake
 * transport, and CatalogueStore passes it on to the model bound with setCatalogue(). Signal spies
 * are made once the first data is in, so they count only the update under test. The role sections
 * stand apart and need no catalogue.
 */
#include "catalogue/catalogue_store.h"
#include "core/message_bar.h"
#include "screens/course_list.h"
#include "screens/live_schedule.h"
#include "screens/portal_section_list.h"
#include "screens/portal_shell.h"
#include "support/async_test.h"
#include "support/fake_transport.h"
#include "support/model_cell.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A course of one lesson, watched to its end or not at all.
Json course(const char *id, bool completed = false)
{
    return {{"id", id}, {"title", "通信原理"}, {"className", "27考研强化班"},
            {"lessons", Json::array({{{"id", std::string(id) + "-L1"}, {"title", "第1讲"}, {"duration", "12:00"},
                                      {"progress", {{"completed", completed}}}}})}};
}

Json answer(Json courses, Json live = Json::array())
{
    return {{"success", true}, {"courses", std::move(courses)}, {"liveSessions", std::move(live)}};
}

} // namespace

// The portal's lists follow the catalogue in place: kept rows announce only the roles that
// changed, so the views keep their delegates, focus and scroll position.
class PortalListsTest : public QObject
{
    Q_OBJECT

private slots:
    void coursesUpdateInPlace()
    {
        FakeBackend backend;
        MessageBar messages;
        CatalogueStore catalogue(backend.client, messages);
        // Applied before the list is bound, so the list must fill itself from what the catalogue
        // already holds and not wait for the next change.
        catalogue.applyCatalogue(answer(Json::array({course("A"), course("B")})));
        CourseList courses;
        courses.setCatalogue(&catalogue);
        QCOMPARE(courses.count(), 2);
        QCOMPARE(courses.continueCourse().courseId, QString("A"));
        QCOMPARE(courses.continueLessons()->count(), 1);

        QSignalSpy removed(&courses, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&courses, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&courses, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&courses, &QAbstractItemModel::dataChanged);
        QSignalSpy continueChanged(&courses, &CourseList::continueCourseChanged);
        // A stays as it was, B gets new progress and C is new. That makes one dataChanged for row
        // 1 and one insert, with neither a removal nor a reset.
        catalogue.applyCatalogue(answer(Json::array({course("A"), course("B", true), course("C")})));

        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(modelCell(courses, 1, "progressText").toString(), QString("学习进度 100%"));
        QCOMPARE(modelCell(courses, 2, "courseId").toString(), QString("C"));
        QCOMPARE(continueChanged.count(), 0); // the first course did not change

        // A and C go, which leaves B first. It becomes the course to continue even though it is
        // completed, and the signal comes once.
        catalogue.applyCatalogue(answer(Json::array({course("B", true)})));
        QCOMPARE(courses.count(), 1);
        QCOMPARE(courses.continueCourse().courseId, QString("B"));
        QCOMPARE(continueChanged.count(), 1);

        catalogue.applyCatalogue(answer(Json::array()));
        QVERIFY(!courses.continueCourse().present);
        QCOMPARE(courses.continueLessons()->count(), 0);
    }

    void nextLiveSessionIsTheFirst()
    {
        FakeBackend backend;
        // The phone and token are for refreshCourses() below, which goes through the backend
        // client; the test above only applies answers and does without them.
        backend.client.setAccountPhone(QStringLiteral("13800000000"));
        backend.client.setSessionToken(QStringLiteral("token-1"));
        MessageBar messages;
        CatalogueStore catalogue(backend.client, messages);
        LiveSchedule schedule;
        schedule.setCatalogue(&catalogue);
        QVERIFY(!schedule.nextSession().present);

        // L1 points at course B, the second in the list, hence the label 课程 2. L2 is there to show
        // that the first session is taken and not a later one.
        const Json live = Json::array({{{"id", "L1"}, {"courseId", "B"}, {"className", "通信1班"}, {"schoolName", "某大学"},
                                        {"reserved", 132}, {"handoutCount", 3}},
                                       {{"id", "L2"}, {"className", "通信2班"}}});
        catalogue.applyCatalogue(answer(Json::array({course("A"), course("B")}), live));
        LiveSessionCard next = schedule.nextSession();
        QCOMPARE(next.liveId, QString("L1"));
        QCOMPARE(next.classLabel, QString("某大学 · 通信1班"));
        QCOMPARE(next.courseLabel, QString("课程 2"));
        QCOMPARE(next.reservationLine, QString("132 人预约 · 3 份讲义"));

        // The card shows the course's label, so a change of the courses alone redraws it.
        QSignalSpy changed(&schedule, &LiveSchedule::nextSessionChanged);
        // Only course B is left in this answer, and the label goes from 课程 2 to empty, which is
        // the change the signal reports.
        backend.transport->answer("listMyCourses", {{"success", true}, {"courses", Json::array({course("B")})}});
        QVERIFY(awaitTask(catalogue.refreshCourses()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(schedule.nextSession().courseLabel, QString());
    }

    // The button's label comes with its state, and a press while the refresh runs sends nothing.
    void refreshRunsOnceAtATime()
    {
        FakeBackend backend;
        backend.client.setAccountPhone(QStringLiteral("13800000000"));
        backend.client.setSessionToken(QStringLiteral("token-1"));
        // The delay keeps the first request open, so that the second press meets a refresh that is
        // still running.
        backend.transport->delay = std::chrono::milliseconds(5);
        backend.transport->answer("listMyCourses", answer(Json::array({course("A")})));
        MessageBar messages;
        CatalogueStore catalogue(backend.client, messages);
        PortalShell shell;
        shell.setCatalogue(&catalogue);
        RefreshCommand &refresh = *shell.courseRefresh();
        QCOMPARE(refresh.label(), QString("刷新课程"));

        // Not awaited yet: a QCoro task starts when called and runs to its first suspension, so
        // busy is already set on the next line.
        QCoro::Task<> first = refresh.run();
        QVERIFY(refresh.busy());
        QCOMPARE(refresh.label(), QString("正在刷新"));
        awaitTask(refresh.run()); // ends at once
        QVERIFY(refresh.busy());
        awaitTask(std::move(first));
        QVERIFY(!refresh.busy());
        QCOMPARE(refresh.label(), QString("刷新课程"));
        QCOMPARE(backend.transport->sendCount("listMyCourses"), 1);
        QCOMPARE(messages.text(), QString("课程已更新"));
        QCOMPARE(shell.materialRefresh()->label(), QString("刷新资料"));
    }

    // Key and page are separate values: the section ownerSecurity has the page security, and
    // courses has an empty page before show() is called. An index outside the list, here 5 or -1,
    // gives an empty key.
    void sectionsFollowTheRole()
    {
        PortalSectionList sections;
        QCOMPARE(sections.keyAt(1), QString("courses"));
        QCOMPARE(modelCell(sections, 1, "page").toString(), QString());
        sections.show(PortalRole::schoolOwner);
        QCOMPARE(sections.count(), 5);
        QCOMPARE(sections.keyAt(4), QString("ownerSecurity"));
        QCOMPARE(modelCell(sections, 4, "page").toString(), QString("security"));
        QCOMPARE(modelCell(sections, 2, "page").toString(), QString("courses"));
        QCOMPARE(sections.keyAt(5), QString());
        QCOMPARE(sections.keyAt(-1), QString());
    }
};

QTEST_MAIN(PortalListsTest)
#include "tst_portal_lists.moc"
