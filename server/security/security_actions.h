#pragma once

namespace server {

class ActionRouter;
class RateWindow;

// reportSecurityEvent: stores a screen-capture or recording risk that a client noticed.
// Reports without a live session are admitted through unverifiedReports.
void addSecurityActions(ActionRouter &router, RateWindow &unverifiedReports);

} // namespace server
