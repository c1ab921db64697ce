#pragma once

#include <QString>

// The kind of offering a course has in the owners' course console; backend course entries
// carry no kind.
enum class CourseContentKind { package, live, recording };

QString courseContentKindLabel(CourseContentKind kind);
