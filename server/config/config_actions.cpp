#include "server/config/config_actions.h"

#include "server/config/app_config_store.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

void addConfigActions(ActionRouter &router)
{
    // Open to everybody: the client asks before anyone signs in.
    router.add(QStringLiteral("getAppConfig"), SessionRule::None, [](const ActionRequest &request) {
        return successAnswer({{"config", AppConfigStore(request.database).published()}});
    });
}

} // namespace server
