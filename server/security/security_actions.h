#pragma once

namespace server {

class ActionRouter;

// reportSecurityEvent: stores a screen-capture or recording risk that a client noticed.
// Reports without a live session are taken only so many at a time, from all clients
// together.
void addSecurityActions(ActionRouter &router);

} // namespace server
