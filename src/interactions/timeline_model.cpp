/*
 * Fills the generic record list with the roles of a timeline entry. Role numbers follow the order
 * of the table, starting at Qt::UserRole, and a reader runs anew whenever a view asks for its
 * value.
 */
#include "interactions/timeline_model.h"

TimelineModel::TimelineModel(QObject *parent)
    : RecordListModel(
          {
              {"entryId", [](const TimelineEntry &e) { return QVariant(e.id); }},
              {"label", [](const TimelineEntry &e) { return QVariant(e.label()); }},
              {"entryText", [](const TimelineEntry &e) { return QVariant(e.text); }},
              {"positionMs", [](const TimelineEntry &e) { return QVariant(qint64(e.position.count())); }},
              {"isSnapshot", [](const TimelineEntry &e) { return QVariant(e.isSnapshot); }},
              {"imageUrl", [](const TimelineEntry &e) { return QVariant(e.imageUrl); }},
              {"hasId", [](const TimelineEntry &e) { return QVariant(!e.id.isEmpty()); }},
          },
          parent)
{
}
