#include "server/actions/security_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/database.h"
#include "server/session_guard.h"

void addSecurityActions(ActionRouter &router, const SessionPolicy &policy)
{
    router.add(QStringLiteral("reportSecurityEvent"), [&policy](const Json &envelope, Database &database) {
        const QString type = textOf(envelope, "type");
        if (type.isEmpty())
            return failureAnswer("INVALID_ARGUMENT", QStringLiteral("缺少安全事件类型"));
        // Reports also come when the session has lapsed; then the phone the client sent
        // is all there is. A live session names the account for certain.
        const SessionCheck check = checkSession(envelope, database, policy);
        const QString phone = check.account ? check.account->phone : textOf(envelope, "phone");
        database.run(QStringLiteral("INSERT INTO security_events"
                                    " (phone, type, device_id, platform, received_at_ms)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     {phone, type, textOf(envelope, "deviceId"), textOf(envelope, "platform"),
                      policy.clock.nowMs()});
        return successAnswer();
    });
}
