#pragma once

#include "server/storage/database.h"

namespace server {

// The server's schema history, oldest first. Entry i takes the schema from version i to
// i + 1; released entries never change, new tables and columns come as new entries.
QList<Database::Migration> schemaMigrations();

} // namespace server
