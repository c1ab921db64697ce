#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <set>

struct CourseRecord;

// The exam direction a student prepares for; orders the course list so that courses of
// that direction come first.
enum class StudyTrack { electricControl, electronicCommunication, physics, undecided };

// The stored key ("electric_control" …) and the label ("电气控制" …) of a track.
QString studyTrackKey(StudyTrack track);
QString studyTrackLabel(StudyTrack track);
// The track of an exact stored key, nullopt for anything else.
std::optional<StudyTrack> studyTrackFromKey(const QString &key);

// The track a direction value stands for: an exact key, then the alias table, then the
// hint key through the alias table, then a keyword search over the value, the hint name and
// the hint track. Inputs are cleaned first.
StudyTrack trackKeyOf(const QString &value, const QString &hintName = {},
                      const QString &hintKey = {}, const QString &hintTrack = {});

// The study track of a sign-in or resume answer, from its profile; undecided without one.
StudyTrack studyTrackOf(const Json &response);

// The tracks a course belongs to, from its direction id and direction ids.
std::set<StudyTrack> courseTrackKeys(const CourseRecord &course);

// Courses of the track first, server order kept within each group; unchanged for an
// undecided track.
QList<CourseRecord> sortCoursesByTrack(QList<CourseRecord> courses, StudyTrack track);
