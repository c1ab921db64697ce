#pragma once

namespace server {

class ActionRouter;
class CaptureFaults;
class CaptureRenderer;
class MediaLinkSigner;

// What the capture actions work with: the renderer of cloud jobs, the test switches and the
// signer of the short-lived picture links.
struct CaptureServices
{
    CaptureRenderer &renderer;
    CaptureFaults &faults;
    const MediaLinkSigner &links;
};

// Pictures of lessons paid from an allowance: getLessonCaptureQuota, createLessonCapture
// (local authorisation or a cloud job, charged once per captureRequestId), getLessonCapture,
// listLessonCaptures and deleteLessonCapture (the account's own jobs only).
void addCaptureActions(ActionRouter &router, const CaptureServices &services);

} // namespace server
