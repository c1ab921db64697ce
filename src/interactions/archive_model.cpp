/*
 * Maps each role name to a function that reads its value from an ArchiveItem; RecordListModel is
 * given this table and the parent, and nothing else is kept here.
 */
#include "interactions/archive_model.h"

ArchiveModel::ArchiveModel(QObject *parent)
    : RecordListModel(
          {
              {"itemId", [](const ArchiveItem &i) { return QVariant(i.id); }},
              {"groupTitle", [](const ArchiveItem &i) { return QVariant(i.groupTitle()); }},
              {"title", [](const ArchiveItem &i) { return QVariant(i.displayTitle()); }},
              {"detail", [](const ArchiveItem &i) { return QVariant(i.detail()); }},
              {"timeCode", [](const ArchiveItem &i) { return QVariant(i.timeCode()); }},
              {"canDelete", [](const ArchiveItem &i) { return QVariant(!i.id.isEmpty()); }},
          },
          parent)
{
}
