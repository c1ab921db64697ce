#pragma once

#include "core/json.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <vector>

// The whole-number value of object[key]; nullopt when it is absent or not a number.
inline std::optional<qint64> wholeNumberOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

// One record of a queue file with its compact JSON text and what the merge rule compares,
// read once. A record never changes once made (a change makes a new one), so the list can
// be copied cheaply, saving a long queue joins the kept texts instead of encoding every
// record again, and the search for a merge target reads no JSON.
struct StoredRecord
{
    explicit StoredRecord(Json record);

    const Json value;
    const QByteArray encoded;
    // Taken for sending or rejected: no report is merged into it any more.
    const bool settled;
    const Json lessonId;      // null when absent
    const Json playSessionId; // null when absent
    const qint64 watchDeltaMs; // 0 when absent or not a number
};

using StoredRecordPtr = std::shared_ptr<const StoredRecord>;
using StoredRecords = std::vector<StoredRecordPtr>;

inline StoredRecordPtr makeStoredRecord(Json record)
{
    return std::make_shared<const StoredRecord>(std::move(record));
}
