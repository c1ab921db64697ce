/*
 * Registers an action that parses its text fields and changes the shared fault table only when all
 * of them are valid, so a refused request leaves the table as it was. The handler keeps a
 * reference to the table, which must outlive the router.
 */
#include "server/media/media_test_actions.h"

#include "server/media/media_faults.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

void addMediaTestActions(ActionRouter &router, MediaFaults &faults)
{
    router.add(QStringLiteral("setMediaFault"), SessionRule::None,
               [&faults](const ActionRequest &request) -> ActionReply {
                   const Json &envelope = request.envelope;
                   const QString lessonId = textOf(envelope, "lessonId").trimmed();
                   const std::optional<MediaFault> fault =
                       MediaFaults::faultFromText(textOf(envelope, "fault"));
                   const std::optional<QList<MediaFormat>> formats =
                       MediaFaults::formatsFromText(textOf(envelope, "format"));
                   // !fault asks whether the text was known, not whether it means None, so a
                   // request to clear faults passes.
                   if (lessonId.isEmpty() || !fault || !formats)
                       return failureAnswer("INVALID_ARGUMENT", QStringLiteral("故障设置无效"));
                   faults.set(lessonId, *formats, *fault);
                   return successAnswer();
               });
}

} // namespace server
