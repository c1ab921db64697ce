#pragma once

class ActionRouter;
class MediaLinkSigner;
struct SessionPolicy;

// authLivePlayback: the stream of one of the signed-in account's live sessions (as its
// sign-in answer lists them) while it is on air, as a signed, expiring HLS link.
void addLiveActions(ActionRouter &router, const SessionPolicy &policy,
                    const MediaLinkSigner &signer);
