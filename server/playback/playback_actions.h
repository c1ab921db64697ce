#pragma once

namespace server {

class ActionRouter;
class MediaLinkSigner;

// authPlayback: the per-play authorisation of a lesson for the signed-in account, with
// signed, expiring links to the lesson's media and a new play session.
void addPlaybackActions(ActionRouter &router, const MediaLinkSigner &signer);

} // namespace server
