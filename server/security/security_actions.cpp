#include "server/security/security_actions.h"

#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/security/security_event_store.h"

namespace server {

void addSecurityActions(ActionRouter &router)
{
    // Reports also come when the session has lapsed; then the phone the client sent is all
    // there is. A live session names the account for certain.
    router.add(QStringLiteral("reportSecurityEvent"), SessionRule::Optional,
               [](const ActionRequest &request) -> ActionReply {
                   const Json &envelope = request.envelope;
                   const QString type = textOf(envelope, "type");
                   if (type.isEmpty())
                       return failureAnswer("INVALID_ARGUMENT", QStringLiteral("缺少安全事件类型"));
                   SecurityEventStore(request.database)
                       .add({request.account ? request.account->phone : textOf(envelope, "phone"),
                             type, textOf(envelope, "deviceId"), textOf(envelope, "platform"),
                             request.nowMs});
                   return successAnswer();
               });
}

} // namespace server
