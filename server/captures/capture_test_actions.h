#pragma once

namespace server {

class ActionRouter;
class CaptureFaults;
class CaptureRenderer;

// setCaptureFault {lessonId, fault: "fail"|"hold"|"uncertain"|"lose-answer"|""}: makes the
// lesson's cloud captures misbehave on purpose (or, with "", mends them; jobs held back
// then render). Registered only for servers started with --enable-test-actions.
void addCaptureTestActions(ActionRouter &router, CaptureFaults &faults, CaptureRenderer &renderer);

} // namespace server
