#pragma once

#include <QString>
#include <chrono>

// Shown once the diagnostic text is on the clipboard.
inline const QString diagnosticsCopiedText = QStringLiteral("已复制播放诊断，可发送给班主任核查");

// What the state line classifies: the error shown over the video when there is one, else the
// engine's own error description when it reports one, else "unknown".
QString diagnosticsStateSource(const QString &errorText, const QString &engineErrorDescription);

// The local time as "yyyy-MM-ddTHH:mm:ss.zzz", followed by three more digits of microseconds
// when those are not zero; no zone suffix.
QString diagnosticsTimestamp(std::chrono::system_clock::time_point now);

// The seven lines a student sends to the class teacher when a lesson does not play. The state
// line carries only the classified message, so no media address or token can appear.
QString playbackDiagnosticsText(const QString &version, const QString &lessonId,
                                const QString &lastAuthRequestId,
                                std::chrono::system_clock::time_point now,
                                const QString &stateSource);
