#pragma once

#include "interactions/record_list_model.h"
#include "interactions/timeline_entry.h"

// The notes and bookmarks of a lesson for the views: roles entryId, label, entryText, positionMs,
// isSnapshot, imageUrl and hasId (edit and delete need an identifier).
class TimelineModel : public RecordListModel<TimelineEntry>
{
public:
    explicit TimelineModel(QObject *parent = nullptr);
};
