#pragma once

namespace server {

class ActionRouter;

// recordPlaybackProgressV2: stores one progress report of the signed-in account.
void addProgressActions(ActionRouter &router);

} // namespace server
