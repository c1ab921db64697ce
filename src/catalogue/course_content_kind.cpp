/*
 * Maps a course kind to its Chinese label; a value outside the three enumerators gives an empty
 * string.
 */
#include "catalogue/course_content_kind.h"

QString courseContentKindLabel(CourseContentKind kind)
{
    switch (kind) {
    case CourseContentKind::package:
        return QStringLiteral("课程包");
    case CourseContentKind::live:
        return QStringLiteral("直播");
    case CourseContentKind::recording:
        return QStringLiteral("录播");
    }
    return {};
}
