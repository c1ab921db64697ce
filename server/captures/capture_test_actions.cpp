/*
 * Registers one action, open without a session, that stores a fault for a lesson and lets the
 * renderer take up its waiting jobs again.
 */
#include "server/captures/capture_test_actions.h"

#include "server/captures/capture_faults.h"
#include "server/captures/capture_renderer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

void addCaptureTestActions(ActionRouter &router, CaptureFaults &faults, CaptureRenderer &renderer)
{
    // faults and renderer are captured by reference, so they must outlive the router's use of this
    // handler.
    router.add(QStringLiteral("setCaptureFault"), SessionRule::None,
               [&faults, &renderer](const ActionRequest &request) -> ActionReply {
                   const QString lessonId = textOf(request.envelope, "lessonId").trimmed();
                   const std::optional<CaptureFault> fault =
                       CaptureFaults::fromText(textOf(request.envelope, "fault"));
                   if (lessonId.isEmpty() || !fault)
                       return failureAnswer("INVALID_ARGUMENT", QStringLiteral("故障设置无效"));
                   faults.set(lessonId, *fault);
                   // Comes after set, because release reads each lesson's fault anew.
                   renderer.release();
                   return successAnswer();
               });
}

} // namespace server
