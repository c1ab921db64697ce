#pragma once

#include "core/json.h"

namespace server {

// The two shapes of every answer: {"success":true, ...fields} and
// {"success":false,"code":...,"msg":...} with a Chinese message for the user.
Json successAnswer(const Json &fields = Json::object());
Json failureAnswer(const char *code, const QString &msg);

} // namespace server
