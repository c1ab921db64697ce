/*
 * Binds role names to getters over DiscussionEntry and leaves storage and change notices to
 * RecordListModel. The avatar and kind line are computed when a view asks for them, so no second
 * copy can go stale.
 */
#include "interactions/discussion_model.h"

DiscussionModel::DiscussionModel(QObject *parent)
    : RecordListModel(
          {
              {"author", [](const DiscussionEntry &e) { return QVariant(e.author); }},
              {"avatarText", [](const DiscussionEntry &e) { return QVariant(e.avatarText()); }},
              {"kindLine", [](const DiscussionEntry &e) { return QVariant(e.kindLine()); }},
              {"content", [](const DiscussionEntry &e) { return QVariant(e.content); }},
              {"likes", [](const DiscussionEntry &e) { return QVariant(e.likes); }},
              {"teacherReply", [](const DiscussionEntry &e) { return QVariant(e.teacherReply); }},
          },
          parent)
{
}
