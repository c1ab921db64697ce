#pragma once

#include <QtGlobal>

namespace server {

class Database;

// Adds to the demo catalogue and accounts what students left on lessons (danmaku, one held
// for moderation; discussions with teacher replies and likes, 5,000 on one lesson; notes,
// bookmarks across several lessons and a rating) and how each lesson allows pictures (local,
// cloud, disabled, an allowance used up). Listed for people in server/DEMO_ACCOUNTS.md.
void seedDemoInteractions(Database &database, qint64 nowMs);

} // namespace server
