#pragma once

namespace server {

class ActionRouter;

// reportSecurityEvent: stores a screen-capture or recording risk that a client noticed.
void addSecurityActions(ActionRouter &router);

} // namespace server
