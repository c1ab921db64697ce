/*
 * Reads a security report from an envelope within length limits, and offers separate checks on its
 * type and phone for callers that need them.
 */
#include "server/security/security_report.h"

#include <QRegularExpression>

namespace server {

namespace {

constexpr qsizetype maxTypeLength = 64;
constexpr qsizetype maxPhoneLength = 20;
constexpr qsizetype maxDeviceIdLength = 64;
constexpr qsizetype maxPlatformLength = 32;

} // namespace

std::optional<SecurityReport> SecurityReport::read(const Json &envelope)
{
    SecurityReport report{textOf(envelope, "type"), textOf(envelope, "phone"),
                          textOf(envelope, "deviceId"), textOf(envelope, "platform")};
    // Lengths are measured untrimmed, so surrounding blanks count towards the limit.
    if (report.type.trimmed().isEmpty() || report.type.size() > maxTypeLength
        || report.phone.size() > maxPhoneLength || report.deviceId.size() > maxDeviceIdLength
        || report.platform.size() > maxPlatformLength)
        return std::nullopt;
    return report;
}

bool SecurityReport::hasKnownType() const
{
    // Only the screenshot key must match whole; the others match anywhere, so " Screen_Recording "
    // is known through "record".
    const QString key = type.trimmed().toLower();
    return key == u"screenshot" || key.contains(u"record") || key.contains(u"mirror")
        || key.contains(u"capture_proxy");
}

bool SecurityReport::hasPlausiblePhone() const
{
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression phonePattern(QStringLiteral("^1\\d{10}$"));
    return phone.isEmpty() || phonePattern.match(phone).hasMatch();
}

} // namespace server
