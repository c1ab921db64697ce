#pragma once

namespace server {

class ActionRouter;
class PostModeration;

// What a student does with a lesson besides watching, on lessons the account may study:
// listLessonInteractions, sendDanmaku and saveLessonDiscussion (both held when moderation
// holds them), rateLesson, saveLessonNote and deleteLessonNote.
void addInteractionActions(ActionRouter &router, const PostModeration &moderation);

} // namespace server
