#pragma once

class ActionRouter;
class MediaLinkSigner;
struct SessionPolicy;

// authMaterial: a short-lived signed link to the handout of a material of a course the
// signed-in account holds now, when the material's lesson is published.
void addMaterialActions(ActionRouter &router, const SessionPolicy &policy,
                        const MediaLinkSigner &signer);
