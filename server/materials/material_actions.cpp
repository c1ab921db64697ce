#include "server/materials/material_actions.h"

#include "server/catalogue/entitlements.h"
#include "server/materials/material_entry.h"
#include "server/materials/material_handout.h"
#include "server/media/media_link_signer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

namespace {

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

ActionReply authoriseMaterial(const ActionRequest &request, const MediaLinkSigner &signer)
{
    const std::optional<MaterialEntry> material =
        requestedMaterial(request.envelope, request.database);
    if (!material)
        return failureAnswer("MATERIAL_NOT_FOUND", QStringLiteral("资料不存在或已下架"));
    // Entitlement first: whether a lesson of a course the account does not hold is
    // published is none of its business.
    if (!Entitlements(request.database)
             .holdsCourse(request.account->id, material->courseRef, request.nowMs))
        return failureAnswer("MATERIAL_NOT_ENTITLED",
                             QStringLiteral("当前账号未开通该资料所属课程"));
    if (!material->lessonPublished)
        return failureAnswer("MATERIAL_NOT_PUBLISHED", QStringLiteral("该资料所属课节尚未发布"));
    const QString link =
        signer.signedUrl(material->materialId, MaterialHandout::fileNameOf(*material));
    return successAnswer({{"source", {{"fileUrl", toStdString(link)}}}});
}

} // namespace

void addMaterialActions(ActionRouter &router, const MediaLinkSigner &signer)
{
    router.add(QStringLiteral("authMaterial"), SessionRule::PhoneChecked,
               [&signer](const ActionRequest &request) { return authoriseMaterial(request, signer); });
}

} // namespace server
