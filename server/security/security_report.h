#pragma once

#include "core/json.h"

#include <optional>

namespace server {

struct SecurityEvent;

// The fields of a reportSecurityEvent request, read with the limits the client's reports
// keep: a type, a phone, a device id and a platform, each short.
struct SecurityReport
{
    QString type; // as sent, blanks included
    QString phone;
    QString deviceId; // null when not sent
    QString platform;

    // nullopt when the type is missing or blank, or a field is longer than its limit.
    static std::optional<SecurityReport> read(const Json &envelope);

    // Whether the type is one the client tells apart (screenshot, screen recording or
    // mirroring, a capture proxy), as its key: trimmed, in lower case.
    bool hasKnownType() const;
    // Whether phone is empty or a phone number ("1" and ten more digits).
    bool hasPlausiblePhone() const;
};

} // namespace server
