#include "server/actions/material_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/database.h"
#include "server/materials/material_entry.h"
#include "server/materials/material_handout.h"
#include "server/media/media_link_signer.h"
#include "server/session_guard.h"

namespace {

// Whether the account holds an entitlement to the course now; 0 as its end means no end.
bool holdsCourse(Database &database, qint64 accountId, qint64 courseRef, qint64 nowMs)
{
    QSqlQuery query = database.run(
        QStringLiteral("SELECT 1 FROM entitlements WHERE account_ref = ? AND course_ref = ?"
                       " AND valid_from_ms <= ? AND (valid_until_ms = 0 OR valid_until_ms > ?)"),
        {accountId, courseRef, nowMs, nowMs});
    return query.next();
}

// The material, when the lesson and course the client placed it in (each only if sent)
// are its own.
std::optional<MaterialEntry> requestedMaterial(const Json &envelope, Database &database)
{
    std::optional<MaterialEntry> material =
        MaterialEntry::find(database, textOf(envelope, "materialId").trimmed());
    const QString lessonId = textOf(envelope, "lessonId").trimmed();
    const QString courseId = textOf(envelope, "courseId").trimmed();
    if (!material || (!lessonId.isEmpty() && lessonId != material->lessonId)
        || (!courseId.isEmpty() && courseId != material->courseId))
        return std::nullopt;
    return material;
}

Json authoriseMaterial(const Json &envelope, Database &database, const SessionPolicy &policy,
                       const MediaLinkSigner &signer)
{
    const SessionCheck check = checkSessionForPhone(envelope, database, policy);
    if (!check.account)
        return check.failure;
    const std::optional<MaterialEntry> material = requestedMaterial(envelope, database);
    if (!material)
        return failureAnswer("MATERIAL_NOT_FOUND", QStringLiteral("资料不存在或已下架"));
    // Entitlement first: whether a lesson of a course the account does not hold is
    // published is none of its business.
    if (!holdsCourse(database, check.account->id, material->courseRef, policy.clock.nowMs()))
        return failureAnswer("MATERIAL_NOT_ENTITLED",
                             QStringLiteral("当前账号未开通该资料所属课程"));
    if (!material->lessonPublished)
        return failureAnswer("MATERIAL_NOT_PUBLISHED", QStringLiteral("该资料所属课节尚未发布"));
    const QString link =
        signer.signedUrl(material->materialId, MaterialHandout::fileNameOf(*material));
    return successAnswer({{"source", {{"fileUrl", toStdString(link)}}}});
}

} // namespace

void addMaterialActions(ActionRouter &router, const SessionPolicy &policy,
                        const MediaLinkSigner &signer)
{
    router.add(QStringLiteral("authMaterial"),
               [&policy, &signer](const Json &envelope, Database &database) {
                   return authoriseMaterial(envelope, database, policy, signer);
               });
}
