#pragma once

namespace server {

class ActionRouter;

// listMyCourses and listClassLearningStats for the signed-in account. The account comes
// from the session, never from the request's phone field.
void addCatalogueActions(ActionRouter &router);

} // namespace server
