#include "server/actions/config_actions.h"

#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/actions/app_config_store.h"

void addConfigActions(ActionRouter &router)
{
    // Open to everybody: the client asks before anyone signs in.
    router.add(QStringLiteral("getAppConfig"), [](const Json &, Database &database) {
        return successAnswer({{"config", AppConfigStore(database).published()}});
    });
}
