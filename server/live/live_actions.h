#pragma once

namespace server {

class ActionRouter;
class MediaLinkSigner;

// authLivePlayback: the stream of one of the signed-in account's live sessions (as its
// sign-in answer lists them) while it is on air, as a signed, expiring HLS link.
void addLiveActions(ActionRouter &router, const MediaLinkSigner &signer);

} // namespace server
