/*
 * Builds the answer objects; successAnswer copies the fields after setting the flag, so a field
 * named "success" would replace it.
 */
#include "server/routing/action_answers.h"

namespace server {

Json successAnswer(const Json &fields)
{
    Json answer = {{"success", true}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        answer[it.key()] = it.value();
    return answer;
}

Json failureAnswer(const char *code, const QString &msg)
{
    return {{"success", false}, {"code", code}, {"msg", toStdString(msg)}};
}

} // namespace server
