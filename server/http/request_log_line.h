#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

namespace server {

// The one log line of a request. It holds only these fields, so nothing else from an
// envelope (tokens, passwords, personal data) can reach the log.
struct RequestLogLine
{
    QDateTime time;
    QString action;    // as sent, "-" when missing
    QString requestId; // as sent, "-" when missing
    QString code;      // the answer's code; "OK" for a success without one
    qint64 elapsedMs = 0;

    // Action and request id taken from the envelope; time left for the caller.
    static RequestLogLine forEnvelope(const Json &envelope);
    // Sets code from an answer object.
    void setOutcome(const Json &answer);

    // "2025-01-01T08:00:00.000Z action=… requestId=… code=… elapsedMs=…". Client-chosen
    // fields are cut to a short run of safe characters so that no one can forge lines.
    QString format() const;
};

// Cuts a client-chosen text to a short run of safe characters ("?" for any other, "-" when
// empty), so that no one can forge log lines or smuggle long values into the log.
QString safeLogField(const QString &text);

// Writes one line to standard error at once, flushed.
void writeLogLine(const QString &line);

} // namespace server
