/*
 * Builds the answer to a sign-in or resume. The short form needs only the account row. The full
 * form asks one CourseCatalogue for courses and live sessions, derives materials and service
 * groups from those courses, and adds the watermark policy and the class statistics or their
 * pending mark.
 */
#include "server/actions/sign_in_answer.h"

#include "server/account_store.h"
#include "server/action_answers.h"
#include "server/actions/class_learning.h"
#include "server/actions/course_catalogue.h"
#include "server/database.h"

namespace {

// Fields are named one by one because the row also holds the password hash and the internal id,
// which must not reach the client.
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
    // Starting from an array makes an account without directions answer [] rather than null.
    Json focus = Json::array();
    for (const QString &direction : account.focusDirections)
        focus.push_back(toStdString(direction));
    return {{"primaryDirection", toStdString(account.primaryDirection)},
            {"directionName", toStdString(account.directionName)},
            {"focusDirections", std::move(focus)},
            {"directionSelectedAt", account.directionSelectedAtMs}};
}

Json watermarkPolicyOf(Database &database)
{
    QSqlQuery query = database.run(
        QStringLiteral("SELECT policy_id, enabled, show_badge, show_phone, show_device, show_time,"
                       " opacity, color, density FROM watermark_policy WHERE id = 1"));
    // Without the row the answer still has its watermarkPolicy key, holding an empty object.
    if (!query.next())
        return Json::object();
    return {{"id", toStdString(query.value(0).toString())},
            {"enabled", query.value(1).toBool()},
            {"showBadge", query.value(2).toBool()},
            {"showPhone", query.value(3).toBool()},
            {"showDevice", query.value(4).toBool()},
            {"showTime", query.value(5).toBool()},
            {"opacity", query.value(6).toDouble()},
            {"color", toStdString(query.value(7).toString())},
            {"density", toStdString(query.value(8).toString())}};
}

} // namespace

Json signInAnswer(Database &database, const AccountRow &account, const QString &sessionToken,
                  bool withBootstrap, qint64 nowMs)
{
    Json fields = {{"user", userOf(account)}};
    // A resume passes an empty token, since the client already has one; the key is then left out.
    if (!sessionToken.isEmpty())
        fields["sessionToken"] = toStdString(sessionToken);
    // Returns before any query, so the short answer costs no database work here.
    if (!withBootstrap)
        return successAnswer(fields);

    CourseCatalogue catalogue(database, nowMs);
    // Fetched once and reused below, so the materials and service groups match the courses sent
    // with them.
    const Json courses = catalogue.coursesFor(account);
    fields["userProfile"] = profileOf(account);
    fields["courses"] = courses;
    fields["materials"] = CourseCatalogue::materialsOf(courses);
    fields["serviceGroups"] = CourseCatalogue::serviceGroupsOf(courses);
    fields["liveSessions"] = catalogue.liveSessionsFor(account);
    fields["watermarkPolicy"] = watermarkPolicyOf(database);
    // Exactly one of the two keys is sent; a pending account skips the statistics query.
    if (account.classLearningPending)
        fields["classLearningPending"] = true;
    else
        fields["classLearning"] = classLearningOf(database, account);
    return successAnswer(fields);
}
