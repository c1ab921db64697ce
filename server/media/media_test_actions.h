#pragma once

namespace server {

class ActionRouter;
class MediaFaults;

// setMediaFault {lessonId, fault: "404"|"500"|"stall"|"corrupt"|"", format:
// "mp4"|"hls"|"subtitle"|"cover"|"all"}: breaks (or, with "", mends) a lesson's media on purpose.
// Registered only for servers started with --enable-test-actions.
void addMediaTestActions(ActionRouter &router, MediaFaults &faults);

} // namespace server
