#pragma once

#include "core/json.h"

namespace server {

class Database;

// The one watermark policy every player draws (table watermark_policy).
class WatermarkPolicyStore
{
public:
    explicit WatermarkPolicyStore(Database &database) : m_database(database) {}

    // The policy in the keys the client reads; an empty object when none is stored.
    Json published();

private:
    Database &m_database;
};

} // namespace server
