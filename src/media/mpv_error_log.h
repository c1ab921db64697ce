#pragma once

#include <QString>
#include <QStringList>

// The latest complaints from mpv's log (and ffmpeg's, which mpv forwards), kept so that a
// failure can be described with its cause: mpv's end-file error alone says "loading failed",
// while the log says "HTTP error 403 Forbidden". Warnings count as much as errors, because
// ffmpeg reports most HTTP statuses as warnings. Addresses are removed from every line
// because media addresses carry signatures.
class MpvErrorLog
{
public:
    // One message as mpv delivers it; lines below warning level are ignored.
    void record(const char *level, const char *prefix, const char *text);
    void clear();
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The engine's error text followed by the latest log lines, for example
    // "loading failed (HTTP error 403 Forbidden; Failed to open <address>.)".
    QString describe(const QString &engineError) const;

    // The text with every scheme://… address replaced by "<address>".
    static QString withoutAddresses(const QString &text);

private:
    QStringList m_lines;
};
