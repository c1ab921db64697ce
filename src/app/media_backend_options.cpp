/*
 * Builds the option object afresh on each call, with the decoder names in a fixed order and fast
 * seeking off.
 */
#include "app/media_backend_options.h"

#include "backend/client_identity.h"

Json mediaBackendOptions()
{
    Json options = Json::object();
    options["platforms"] = Json::array({toStdString(ClientIdentity::platform)});
    options["video.decoders"] =
        Json::array({"MFT:d3d=11", "D3D11", "DXVA", "CUDA", "hap", "FFmpeg", "dav1d"});
    options["fastSeek"] = false;
    return options;
}
