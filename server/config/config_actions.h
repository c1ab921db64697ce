#pragma once

namespace server {

class ActionRouter;

// getAppConfig: the published app configuration (maintenance switch, versions, links).
void addConfigActions(ActionRouter &router);

} // namespace server
