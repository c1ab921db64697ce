#pragma once

#include "interactions/discussion_entry.h"
#include "interactions/record_list_model.h"

// The posts of a lesson for the views: roles author, avatarText, kindLine, content, likes and
// teacherReply ("" when the teacher has not answered).
class DiscussionModel : public RecordListModel<DiscussionEntry>
{
public:
    explicit DiscussionModel(QObject *parent = nullptr);
};
