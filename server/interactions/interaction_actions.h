#pragma once

namespace server {

class ActionRouter;
class DanmakuModeration;

// What a student does with a lesson besides watching, on lessons the account may study:
// listLessonInteractions, sendDanmaku (held by moderation when it holds a link or a held
// word), rateLesson, saveLessonDiscussion, saveLessonNote and deleteLessonNote.
void addInteractionActions(ActionRouter &router, const DanmakuModeration &moderation);

} // namespace server
