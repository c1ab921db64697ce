/*
 * Registers the read actions for an account's courses and its class statistics. Each handler runs
 * checkSession first and, without an account, returns that check's failure unchanged, so nothing
 * is read for a lapsed session.
 */
#include "server/actions/catalogue_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/actions/class_learning.h"
#include "server/actions/course_catalogue.h"
#include "server/session_guard.h"

void addCatalogueActions(ActionRouter &router, const SessionPolicy &policy)
{
    // The handlers hold policy by reference and use it at each request, so it must outlive the
    // router's table.
    router.add(QStringLiteral("listMyCourses"), [&policy](const Json &envelope, Database &database) {
        const SessionCheck check = checkSession(envelope, database, policy);
        if (!check.account)
            return check.failure;
        // The clock is read per request, not at registration.
        return successAnswer(
            {{"courses", CourseCatalogue(database, policy.clock.nowMs()).coursesFor(*check.account)}});
    });
    router.add(QStringLiteral("listClassLearningStats"), [&policy](const Json &envelope, Database &database) {
        const SessionCheck check = checkSession(envelope, database, policy);
        if (!check.account)
            return check.failure;
        return successAnswer({{"classLearning", classLearningOf(database, *check.account)}});
    });
}
