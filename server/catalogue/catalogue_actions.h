#pragma once

namespace server {

class ActionRouter;
class LessonCovers;

// listMyCourses (lessons with their cover links from covers) and listClassLearningStats for
// the signed-in account. The account comes from the session, never from the request's phone
// field.
void addCatalogueActions(ActionRouter &router, const LessonCovers &covers);

} // namespace server
