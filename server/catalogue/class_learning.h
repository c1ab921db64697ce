#pragma once

#include "core/json.h"

namespace server {

class Database;
struct AccountRow;

// The account's class ranked by the watch time its members recorded on the class's course:
// members with any watch time are ranked (most first, earlier accounts first on a tie),
// the others wait unranked. Names in the rows are masked to one character. An account in
// no class gets an empty object.
Json classLearningOf(Database &database, const AccountRow &account);

} // namespace server
