/*
 * Turns a request envelope into a typed progress report, or into nothing when one field fails.
 * Small readers each check one key for presence and type and give nullopt on a mismatch; read runs
 * them all and builds the report only if none failed.
 */
#include "server/progress/progress_report.h"

namespace server {

namespace {

// Client-made identifiers are short; a longer one is not from our client.
constexpr qsizetype maxIdLength = 128;

// Blanks are trimmed before measuring, so an id of blanks alone counts as empty, and 128
// characters pass where 129 do not.
std::optional<QString> requiredId(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string())
        return std::nullopt;
    const QString id = toQString(value->get<std::string>()).trimmed();
    if (id.isEmpty() || id.size() > maxIdLength)
        return std::nullopt;
    return id;
}

// An absent key reads as empty; a present one must be a string.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return QString();
    if (!value->is_string())
        return std::nullopt;
    return toQString(value->get<std::string>()).trimmed();
}

// No conversion takes place: the text "5" and the fraction 5.0 are both refused, as is null.
std::optional<qint64> requiredInteger(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

} // namespace

std::optional<ProgressReport> ProgressReport::read(const Json &envelope)
{
    const auto eventId = requiredId(envelope, "eventId");
    const auto lessonId = requiredId(envelope, "lessonId");
    const auto playSessionId = optionalText(envelope, "playSessionId");
    const auto phone = optionalText(envelope, "phone");
    const auto positionMs = requiredInteger(envelope, "positionMs");
    const auto durationMs = requiredInteger(envelope, "durationMs");
    const auto watchDeltaMs = requiredInteger(envelope, "watchDeltaMs");
    const auto occurredAtMs = requiredInteger(envelope, "occurredAtMs");
    // The length of playSessionId is checked here because optionalText sets no limit; an empty one
    // passes, unlike eventId and lessonId.
    if (!eventId || !lessonId || !playSessionId || !phone || !positionMs || !durationMs
        || !watchDeltaMs || !occurredAtMs || playSessionId->size() > maxIdLength)
        return std::nullopt;
    return ProgressReport{*eventId,    *lessonId,   *playSessionId, *phone,
                          *positionMs, *durationMs, *watchDeltaMs,  *occurredAtMs};
}

} // namespace server
