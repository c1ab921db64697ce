/*
 * Maps loosely worded direction texts to a study track and orders courses by it. The student's
 * profile and a course's direction ids both go through trackKeyOf, so the two sides follow the
 * same matching rules, and sortCoursesByTrack then looks for the student's track among those of
 * each course. An undecided result stands for no match: it is removed from a course's tracks, and
 * sorting by it changes nothing.
 */
#include "catalogue/study_track.h"

#include "catalogue/course_record.h"
#include "core/tolerant_readers.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Compares the whole text and minds case: "grid" matches, while "Grid" and "power grid" do not and
// are left to the keyword search in trackKeyOf.
std::optional<StudyTrack> aliasTrack(const QString &text)
{
    struct Alias
    {
        const char *alias;
        StudyTrack track;
    };
    static const Alias aliases[] = {
        {"communication", StudyTrack::electronicCommunication},
        {"electronic", StudyTrack::electronicCommunication},
        {"direction-communication-electronics", StudyTrack::electronicCommunication},
        {"electrical", StudyTrack::electricControl},
        {"control", StudyTrack::electricControl},
        {"grid", StudyTrack::electricControl},
        {"physics", StudyTrack::physics},
    };
    for (const Alias &alias : aliases) {
        if (text == QLatin1String(alias.alias))
            return alias.track;
    }
    return std::nullopt;
}

// The same cleaning as cleanText, for values that are already texts.
QString clean(QString text)
{
    // NULs go before trimming: in a text of NUL, blank, "a", trimming first would stop at the NUL
    // and leave the blank in place.
    text.remove(QChar(u'\0'));
    return text.trimmed();
}

} // namespace

QString studyTrackKey(StudyTrack track)
{
    switch (track) {
    case StudyTrack::electricControl:
        return QStringLiteral("electric_control");
    case StudyTrack::electronicCommunication:
        return QStringLiteral("electronic_communication");
    case StudyTrack::physics:
        return QStringLiteral("physics");
    case StudyTrack::undecided:
        break;
    }
    return QStringLiteral("undecided");
}

QString studyTrackLabel(StudyTrack track)
{
    switch (track) {
    case StudyTrack::electricControl:
        return QStringLiteral("电气控制");
    case StudyTrack::electronicCommunication:
        return QStringLiteral("电子通信");
    case StudyTrack::physics:
        return QStringLiteral("物理");
    case StudyTrack::undecided:
        break;
    }
    return QStringLiteral("暂未确定");
}

std::optional<StudyTrack> studyTrackFromKey(const QString &key)
{
    // Comparing with studyTrackKey keeps the spelling of the keys in one place. A new track has to
    // be added to this list too, or its key is not recognised.
    for (StudyTrack track : {StudyTrack::electricControl, StudyTrack::electronicCommunication,
                             StudyTrack::physics, StudyTrack::undecided}) {
        if (key == studyTrackKey(track))
            return track;
    }
    return std::nullopt;
}

StudyTrack trackKeyOf(const QString &value, const QString &hintName, const QString &hintKey,
                      const QString &hintTrack)
{
    const QString direction = clean(value);
    // "undecided" is an exact key as well, so a value that says so ends here and the hints are not
    // consulted. An empty value matches nothing and goes on to them.
    if (const auto exact = studyTrackFromKey(direction))
        return *exact;
    if (const auto alias = aliasTrack(direction))
        return *alias;
    if (const auto alias = aliasTrack(clean(hintKey)))
        return *alias;

    QStringList words;
    for (const QString &word : {direction, clean(hintName), clean(hintTrack)}) {
        if (!word.isEmpty())
            words.append(word);
    }
    // Lower-cased because the patterns below are case-sensitive; "Physics" is found this way.
    const QString haystack = words.join(QLatin1Char(' ')).toLower();
    static const QRegularExpression communication(QStringLiteral("通信|电子|communication"));
    static const QRegularExpression physics(QStringLiteral("物理|physics"));
    static const QRegularExpression control(
        QStringLiteral("电气|控制|自动化|电网|control|electrical|grid"));
    // The order decides when several patterns match: "电子控制" contains both "电子" and "控制" and counts
    // as electronic communication.
    if (haystack.contains(communication))
        return StudyTrack::electronicCommunication;
    if (haystack.contains(physics))
        return StudyTrack::physics;
    if (haystack.contains(control))
        return StudyTrack::electricControl;
    return StudyTrack::undecided;
}

StudyTrack studyTrackOf(const Json &response)
{
    Json profile;
    const Json &userProfile = fieldOf(response, "userProfile");
    const Json &user = fieldOf(response, "user");
    // A top-level userProfile is used alone; the user object matters only when there is none.
    if (userProfile.is_object()) {
        profile = userProfile;
    } else if (user.is_object()) {
        const Json &nested = fieldOf(user, "userProfile");
        // The user's "profile" is looked at only if its "userProfile" is missing or null. If the
        // one chosen is not an object, the user's own members are used alone.
        const Json &overlay = nested.is_null() ? fieldOf(user, "profile") : nested;
        profile = user;
        if (overlay.is_object()) {
            // Members of the nested profile win over those of the user, and the rest of the user
            // stays: track "a" and trackKey "grid" overlaid with track "b" give track "b" and
            // trackKey "grid".
            for (auto it = overlay.begin(); it != overlay.end(); ++it)
                profile[it.key()] = it.value();
        }
    } else {
        return StudyTrack::undecided;
    }
    return trackKeyOf(cleanText(fieldOf(profile, "primaryDirection")),
                      cleanText(fieldOf(profile, "directionName")),
                      cleanText(fieldOf(profile, "trackKey")), cleanText(fieldOf(profile, "track")));
}

std::set<StudyTrack> courseTrackKeys(const CourseRecord &course)
{
    std::set<StudyTrack> tracks;
    tracks.insert(trackKeyOf(course.directionId, course.directionName));
    // The course's direction name backs up each id, so an id that is neither a key nor an alias
    // can still find its track through the name. The set absorbs repeats.
    for (const QString &id : course.directionIds)
        tracks.insert(trackKeyOf(id, course.directionName));
    tracks.erase(StudyTrack::undecided);
    return tracks;
}

QList<CourseRecord> sortCoursesByTrack(QList<CourseRecord> courses, StudyTrack track)
{
    if (track == StudyTrack::undecided || courses.size() < 2)
        return courses;
    // A stable partition keeps the order inside both groups: for physics, control A, physics B,
    // undecided C, physics D become B, D, A, C.
    std::stable_partition(courses.begin(), courses.end(), [track](const CourseRecord &course) {
        return courseTrackKeys(course).contains(track);
    });
    return courses;
}
