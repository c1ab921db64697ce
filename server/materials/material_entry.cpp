/*
 * Reads one material with its course and lesson in a single query, or gives nullopt when the id is
 * unknown.
 */
#include "server/materials/material_entry.h"

#include "server/storage/database.h"

namespace server {

std::optional<MaterialEntry> MaterialEntry::find(Database &database, const QString &materialId)
{
    // A whole-course material has no lesson row: the LEFT JOIN still keeps it, its null lesson_id
    // becomes an empty string, and COALESCE counts it as published.
    QSqlQuery query = database.run(
        QStringLiteral("SELECT m.material_id, m.course_ref, c.course_id, l.lesson_id,"
                       " COALESCE(l.published, 1), m.title, m.kind FROM materials m"
                       " JOIN courses c ON c.id = m.course_ref"
                       " LEFT JOIN lessons l ON l.id = m.lesson_ref WHERE m.material_id = ?"),
        {materialId});
    if (!query.next())
        return std::nullopt;
    // The fields are filled by position, so the SELECT must list its columns in the order of the
    // struct.
    return MaterialEntry{query.value(0).toString(), query.value(1).toLongLong(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toBool(),   query.value(5).toString(),
                         query.value(6).toString()};
}

} // namespace server
