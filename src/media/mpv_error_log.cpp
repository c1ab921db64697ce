#include "media/mpv_error_log.h"

#include <QRegularExpression>
#include <cstring>

namespace {
constexpr qsizetype keptLines = 3;
// Complaints that never explain a failed source: audio output on a machine without a sound
// device (playback goes on silently) and hardware decoders that are missing (decoding falls
// back to software).
bool explainsNoFailure(const char *prefix, const char *text)
{
    return std::strncmp(prefix, "ao", 2) == 0 || std::strcmp(prefix, "vd") == 0
           || std::strncmp(text, "AVHWDeviceContext", 17) == 0;
}

} // namespace

void MpvErrorLog::record(const char *level, const char *prefix, const char *text)
{
    const bool complaint = std::strcmp(level, "fatal") == 0 || std::strcmp(level, "error") == 0
                           || std::strcmp(level, "warn") == 0;
    if (!complaint || explainsNoFailure(prefix, text))
        return;
    const QString line = withoutAddresses(QString::fromUtf8(text).trimmed());
    if (line.isEmpty() || (!m_lines.isEmpty() && m_lines.last() == line))
        return;
    m_lines.append(line);
    if (m_lines.size() > keptLines)
        m_lines.removeFirst();
}

void MpvErrorLog::clear()
{
    m_lines.clear();
}

QString MpvErrorLog::describe(const QString &engineError) const
{
    if (m_lines.isEmpty())
        return engineError;
    return QStringLiteral("%1 (%2)").arg(engineError, m_lines.join(QStringLiteral("; ")));
}

QString MpvErrorLog::withoutAddresses(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s'\"]*"));
    return QString(text).replace(address, QStringLiteral("<address>"));
}
