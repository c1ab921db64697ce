/*
 * Builds material records from JSON, merges those of several courses into one list without
 * repeats, and words them for display. The parser hands each array element to
 * MaterialRecord::fromJson and keeps those that yield a record; collectMaterials works on records
 * that courses already hold. The detail line combines the kind label with the meta line stored
 * while reading.
 */
#include "catalogue/material_record.h"

#include "catalogue/course_record.h"
#include "core/tolerant_readers.h"

#include <QSet>
#include <QStringList>

std::optional<MaterialRecord> MaterialRecord::fromJson(const Json &material)
{
    if (!material.is_object())
        return std::nullopt;
    const QString status = cleanText(fieldOf(material, "status"));
    // Checked before the id, so a withdrawn material is dropped however complete the rest of it
    // is.
    if (isWithdrawnStatus(status))
        return std::nullopt;

    MaterialRecord record;
    record.materialId =
        firstText({{material, "materialId"}, {material, "id"}, {material, "_id"}});
    // The id is what collectMaterials tells materials apart by, so a record without one is
    // refused.
    if (record.materialId.isEmpty())
        return std::nullopt;
    // The record's own initial value is the fallback: without a title it stays "课程资料", without a
    // type "file".
    record.title = firstText({{material, "title"}, {material, "materialTitle"}}, record.title);
    record.kind = firstText({{material, "type"}, {material, "materialType"}}, record.kind);
    record.courseId = cleanText(fieldOf(material, "courseId"));
    record.lessonId = cleanText(fieldOf(material, "lessonId"));
    // A lesson id decides the wording: with lesson "L1" and status "ready" the line becomes "课节资料
    // · ready", without either it is just "课程资料".
    record.metaLine = record.lessonId.isEmpty() ? QStringLiteral("课程资料")
                                                : QStringLiteral("课节资料");
    if (!status.isEmpty())
        record.metaLine += QStringLiteral(" · ") + status;
    return record;
}

QString kindLabel(const MaterialRecord &material)
{
    // For example "application/pdf" gives "PDF", "docx" gives "文档" and "mp4" gives "MP4". The
    // default kind "file" contains none of the words and becomes "FILE".
    const QString kind = material.kind.toLower();
    if (kind.contains(QStringLiteral("pdf")))
        return QStringLiteral("PDF");
    if (kind.contains(QStringLiteral("doc")))
        return QStringLiteral("文档");
    if (kind.contains(QStringLiteral("zip")))
        return QStringLiteral("资料包");
    if (kind.contains(QStringLiteral("link")))
        return QStringLiteral("链接");
    if (!material.kind.isEmpty())
        return material.kind.toUpper();
    return QStringLiteral("资料");
}

QString materialDetailLine(const MaterialRecord &material)
{
    QStringList parts = {kindLabel(material)};
    if (!material.metaLine.isEmpty())
        parts.append(material.metaLine);
    parts.append(QStringLiteral("下载需设备校验"));
    return parts.join(QStringLiteral(" · "));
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
            // A material shared by two courses keeps the course id and meta line of its first
            // copy; later copies are dropped whole.
            if (seen.contains(material.materialId))
                continue;
            seen.insert(material.materialId);
            materials.append(material);
        }
    }
    return materials;
}
