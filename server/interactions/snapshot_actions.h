#pragma once

namespace server {

class ActionRouter;

// Time-point bookmarks: captureLessonSnapshot (on a lesson the account may study),
// updateLessonSnapshot and deleteLessonSnapshot (the account's own only) and
// listLessonSnapshots (every bookmark of the account, for the learning archive).
void addSnapshotActions(ActionRouter &router);

} // namespace server
