#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

struct CourseRecord;

// One downloadable material of a course or lesson.
struct MaterialRecord
{
    QString materialId;
    QString title = QStringLiteral("课程资料");
    QString kind = QStringLiteral("file");
    QString metaLine;
    QString courseId;
    QString lessonId;

    // Reads one material object; nullopt when it is withdrawn or has no id.
    static std::optional<MaterialRecord> fromJson(const Json &material);

    bool operator==(const MaterialRecord &) const = default;
};

// The kind as the student reads it: "PDF", "文档", "资料包" or "链接" when the lower-cased
// kind contains "pdf", "doc", "zip" or "link" (tested in that order), else the kind in upper
// case, else "资料".
QString kindLabel(const MaterialRecord &material);

// The kind label, the meta line (left out when empty) and the download note, joined by " · ".
QString materialDetailLine(const MaterialRecord &material);

// The materials of an array, in order; non-objects, withdrawn and id-less ones are skipped.
QList<MaterialRecord> parseMaterials(const Json &value);

// Every course's materials in course order, each material id only the first time it is met.
QList<MaterialRecord> collectMaterials(const QList<CourseRecord> &courses);
