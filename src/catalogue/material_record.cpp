#include "catalogue/material_record.h"

#include "catalogue/course_record.h"
#include "catalogue/tolerant_readers.h"

#include <QSet>

std::optional<MaterialRecord> MaterialRecord::fromJson(const Json &material)
{
    if (!material.is_object())
        return std::nullopt;
    const QString status = cleanText(fieldOf(material, "status"));
    if (isWithdrawnStatus(status))
        return std::nullopt;

    MaterialRecord record;
    record.materialId =
        firstText({{material, "materialId"}, {material, "id"}, {material, "_id"}});
    if (record.materialId.isEmpty())
        return std::nullopt;
    record.title = firstText({{material, "title"}, {material, "materialTitle"}}, record.title);
    record.kind = firstText({{material, "type"}, {material, "materialType"}}, record.kind);
    record.courseId = cleanText(fieldOf(material, "courseId"));
    record.lessonId = cleanText(fieldOf(material, "lessonId"));
    record.metaLine = record.lessonId.isEmpty() ? QStringLiteral("课程资料")
                                                : QStringLiteral("课节资料");
    if (!status.isEmpty())
        record.metaLine += QStringLiteral(" · ") + status;
    return record;
}

QList<MaterialRecord> parseMaterials(const Json &value)
{
    QList<MaterialRecord> materials;
    if (!value.is_array())
        return materials;
    for (const Json &element : value) {
        if (auto material = MaterialRecord::fromJson(element))
            materials.append(std::move(*material));
    }
    return materials;
}

QList<MaterialRecord> collectMaterials(const QList<CourseRecord> &courses)
{
    QList<MaterialRecord> materials;
    QSet<QString> seen;
    for (const CourseRecord &course : courses) {
        for (const MaterialRecord &material : course.materials) {
            if (seen.contains(material.materialId))
                continue;
            seen.insert(material.materialId);
            materials.append(material);
        }
    }
    return materials;
}
