/*
 * Builds the JSON answer for a signed-in account. The user's fields are put in for every call, the
 * session token only when there is one. With withBootstrap the answer also carries the study
 * profile, courses, live sessions, watermark policy and class learning, read from the database at
 * the time of the call.
 */
#include "server/accounts/sign_in_answer.h"

#include "server/accounts/account_store.h"
#include "server/routing/action_answers.h"
#include "server/catalogue/class_learning.h"
#include "server/catalogue/course_catalogue.h"
#include "server/catalogue/watermark_policy_store.h"

namespace server {

namespace {

Json userOf(const AccountRow &account)
{
    return {{"name", toStdString(account.name)},
            {"realName", toStdString(account.realName)},
            {"displayName", toStdString(account.displayName)},
            {"phone", toStdString(account.phone)},
            {"role", toStdString(account.role)}};
}

Json profileOf(const AccountRow &account)
{
    // Starts as an array, so that an account without focus directions gives [] and not null.
    Json focus = Json::array();
    for (const QString &direction : account.focusDirections)
        focus.push_back(toStdString(direction));
    return {{"primaryDirection", toStdString(account.primaryDirection)},
            {"directionName", toStdString(account.directionName)},
            {"focusDirections", std::move(focus)},
            {"directionSelectedAt", account.directionSelectedAtMs}};
}

} // namespace

Json signInAnswer(Database &database, const AccountRow &account, const QString &sessionToken,
                  bool withBootstrap, qint64 nowMs, const LessonCovers &covers)
{
    Json fields = {{"user", userOf(account)}};
    if (!sessionToken.isEmpty())
        fields["sessionToken"] = toStdString(sessionToken);
    // Returns before the catalogue is built, so a plain answer costs none of the reads below.
    if (!withBootstrap)
        return successAnswer(fields);

    CourseCatalogue catalogue(database, nowMs, &covers);
    // Fetched once and used three times: the materials and service groups are taken from this same
    // list, so they cannot disagree with the courses sent beside them.
    const Json courses = catalogue.coursesFor(account);
    fields["userProfile"] = profileOf(account);
    fields["courses"] = courses;
    fields["materials"] = CourseCatalogue::materialsOf(courses);
    fields["serviceGroups"] = CourseCatalogue::serviceGroupsOf(courses);
    fields["liveSessions"] = catalogue.liveSessionsFor(account);
    fields["watermarkPolicy"] = WatermarkPolicyStore(database).published();
    // Exactly one of the two fields is sent: while the class learning is pending, the flag takes
    // its place and classLearningOf is not called.
    if (account.classLearningPending)
        fields["classLearningPending"] = true;
    else
        fields["classLearning"] = classLearningOf(database, account);
    return successAnswer(fields);
}

} // namespace server
