/*
 * Reads the merge fields out of the JSON once; the initialisers use `value`, not the moved-from
 * parameter, so `value` must stay declared first.
 */
#include "progress/stored_record.h"

namespace {

Json valueOrNull(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

} // namespace

StoredRecord::StoredRecord(Json record)
    : value(std::move(record)),
      encoded(dumpJson(value)),
      settled(isTrue(value, "attempted") || isTrue(value, "rejected")),
      lessonId(valueOrNull(value, "lessonId")),
      playSessionId(valueOrNull(value, "playSessionId")),
      watchDeltaMs(wholeNumberOf(value, "watchDeltaMs").value_or(0))
{
}
