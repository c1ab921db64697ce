#pragma once

class ActionRouter;
class MediaFaults;
class MediaLinkSigner;
struct SessionPolicy;

// authPlayback: the per-play authorisation of a lesson for the signed-in account, with
// signed, expiring links to the lesson's media and a new play session.
void addPlaybackActions(ActionRouter &router, const SessionPolicy &policy,
                        const MediaLinkSigner &signer);

// setMediaFault {lessonId, fault: "404"|"500"|"stall"|"corrupt"|"", format:
// "mp4"|"hls"|"subtitle"|"all"}: breaks (or, with "", mends) a lesson's media on purpose.
// Registered only for servers started with --enable-test-actions.
void addMediaTestActions(ActionRouter &router, MediaFaults &faults);
