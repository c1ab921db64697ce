#pragma once

namespace server {

class ActionRouter;
class MediaLinkSigner;

// authMaterial: a short-lived signed link to the handout of a material of a course the
// signed-in account holds now, when the material's lesson is published.
void addMaterialActions(ActionRouter &router, const MediaLinkSigner &signer);

} // namespace server
