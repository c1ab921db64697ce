#pragma once

#include "core/json.h"

#include <QByteArray>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The whole-number value of object[key]; nullopt when it is absent, not a number, or
// beyond 64 bits (no time or duration of ours is: such a value in a file is damage, and
// converting it would be undefined).
inline std::optional<qint64> wholeNumberOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float()) {
        const double value = it->get<double>();
        constexpr double limit = 9.2e18; // just inside the range of qint64
        if (!(value > -limit && value < limit))
            return std::nullopt;
        return qint64(value);
    }
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<qint64>();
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
