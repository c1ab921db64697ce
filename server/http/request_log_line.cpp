/*
 * Builds the log line of a request and writes it to standard error. forEnvelope() and setOutcome()
 * take the fields over unfiltered; format() is where action, request id and code pass through
 * safeLogField(). The caller sets time and elapsedMs before format().
 */
#include "server/http/request_log_line.h"

#include <cstdio>

namespace server {

namespace {

constexpr qsizetype maxFieldLength = 64;

QString envelopeText(const Json &envelope, const char *key)
{
    // An envelope that is not an object, a missing key and a value that is not a string all give
    // "-".
    const auto it = envelope.is_object() ? envelope.find(key) : envelope.end();
    return it != envelope.end() && it->is_string() ? textForm(*it) : QStringLiteral("-");
}

} // namespace

RequestLogLine RequestLogLine::forEnvelope(const Json &envelope)
{
    RequestLogLine line;
    line.action = envelopeText(envelope, "action");
    line.requestId = envelopeText(envelope, "requestId");
    return line;
}

void RequestLogLine::setOutcome(const Json &answer)
{
    const bool success = isTrue(answer, "success");
    code = textOf(answer, "code", success ? QStringLiteral("OK") : QStringLiteral("BUSINESS_ERROR"));
}

QString RequestLogLine::format() const
{
    // The filtered fields hold no '%', so the second arg() can only meet %5.
    return QStringLiteral("%1 action=%2 requestId=%3 code=%4 elapsedMs=%5")
        .arg(time.toUTC().toString(Qt::ISODateWithMs), safeLogField(action), safeLogField(requestId),
             safeLogField(code))
        .arg(elapsedMs);
}

QString safeLogField(const QString &text)
{
    QString safe;
    // Each UTF-16 unit outside the set becomes one '?', so "a b\n" gives "a?b?".
    for (const QChar c : text.left(maxFieldLength)) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u':';
        safe += allowed ? c : u'?';
    }
    return safe.isEmpty() ? QStringLiteral("-") : safe;
}

void writeLogLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace server
