#pragma once

#include <QtGlobal>

class Database;

// Fills a database that holds no accounts yet with the demo accounts, classes, courses,
// progress, materials, service groups and live sessions (listed for people in
// server/DEMO_ACCOUNTS.md). Gives false, changing nothing, when accounts already exist.
// Throws DatabaseError when a statement fails; the whole seed is then rolled back.
bool seedDemoData(Database &database, qint64 nowMs);
