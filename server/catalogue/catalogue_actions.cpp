/*
 * Registers two actions that read the request's database for its account. Both need
 * SessionRule::Required, as they dereference request.account directly.
 */
#include "server/catalogue/catalogue_actions.h"

#include "server/catalogue/class_learning.h"
#include "server/catalogue/course_catalogue.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

void addCatalogueActions(ActionRouter &router, const LessonCovers &covers)
{
    // covers is captured by reference, so it must outlive the router; its address goes on to
    // CourseCatalogue, which uses it for lessons without a stored cover.
    router.add(QStringLiteral("listMyCourses"), SessionRule::Required, [&covers](const ActionRequest &request) {
        return successAnswer({{"courses", CourseCatalogue(request.database, request.nowMs, &covers)
                                              .coursesFor(*request.account)}});
    });
    router.add(QStringLiteral("listClassLearningStats"), SessionRule::Required,
               [](const ActionRequest &request) {
                   return successAnswer(
                       {{"classLearning", classLearningOf(request.database, *request.account)}});
               });
}

} // namespace server
