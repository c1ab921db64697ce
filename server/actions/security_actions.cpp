#include "server/actions/security_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/database.h"

void addSecurityActions(ActionRouter &router, const Clock &clock)
{
    router.add(QStringLiteral("reportSecurityEvent"), [&clock](const Json &envelope, Database &database) {
        const QString type = textOf(envelope, "type");
        if (type.isEmpty())
            return failureAnswer("INVALID_ARGUMENT", QStringLiteral("缺少安全事件类型"));
        database.run(QStringLiteral("INSERT INTO security_events"
                                    " (phone, type, device_id, platform, received_at_ms)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     {textOf(envelope, "phone"), type, textOf(envelope, "deviceId"),
                      textOf(envelope, "platform"), clock.nowMs()});
        return successAnswer();
    });
}
