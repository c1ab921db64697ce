#pragma once

#include <QString>
#include <optional>

namespace server {

class Database;

// One material as stored: its course, its lesson (none for a whole-course material) and
// whether that lesson is published, its title and kind ("pdf", "doc", "zip", "link", …).
struct MaterialEntry
{
    QString materialId;
    qint64 courseRef = 0;
    QString courseId;
    QString lessonId; // empty: for the whole course
    bool lessonPublished = true;
    QString title;
    QString kind;

    static std::optional<MaterialEntry> find(Database &database, const QString &materialId);
};

} // namespace server
