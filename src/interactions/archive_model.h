#pragma once

#include "interactions/archive_item.h"
#include "interactions/record_list_model.h"

// The learning archive for the views, already in display order (groups by lesson): roles
// itemId, groupTitle (the view's sections), title, detail, timeCode and canDelete.
class ArchiveModel : public RecordListModel<ArchiveItem>
{
public:
    explicit ArchiveModel(QObject *parent = nullptr);
};
