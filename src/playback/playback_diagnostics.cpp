/*
 * Assembles a playback report as lines of text. The state text goes through
 * classifyPlaybackFailure() and the time through diagnosticsTimestamp(), while the version, lesson
 * and request id are put in as given.
 */
#include "playback/playback_diagnostics.h"

#include "playback/playback_failure.h"

#include <QDateTime>
#include <QStringList>

QString diagnosticsStateSource(const QString &errorText, const QString &engineErrorDescription)
{
    if (!errorText.isEmpty())
        return errorText;
    if (!engineErrorDescription.isEmpty())
        return engineErrorDescription;
    // Matches no failure pattern, so it is classified as PLAYBACK_UNKNOWN.
    return QStringLiteral("unknown");
}

QString diagnosticsTimestamp(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(now.time_since_epoch());
    // Rounds down even for times before 1970, so the remainder stays within 0 to 999 and fits
    // three digits.
    const auto wholeMs = floor<milliseconds>(sinceEpoch);
    const qint64 extraMicros = (sinceEpoch - wholeMs).count();
    QString text = QDateTime::fromMSecsSinceEpoch(wholeMs.count())
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded with zeros: 7 extra microseconds after ".123" give ".123007", while none leave
    // ".123".
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

QString playbackDiagnosticsText(const QString &version, const QString &lessonId,
                                const QString &lastAuthRequestId,
                                std::chrono::system_clock::time_point now,
                                const QString &stateSource)
{
    const QStringList lines{
        QStringLiteral("版本：") + version,
        QStringLiteral("平台：windows"),
        QStringLiteral("课节：") + lessonId,
        QStringLiteral("授权请求：") + lastAuthRequestId,
        QStringLiteral("时间：") + diagnosticsTimestamp(now),
        QStringLiteral("播放器：标准播放器"),
        QStringLiteral("状态：") + classifyPlaybackFailure(stateSource),
    };
    return lines.join(QLatin1Char('\n'));
}
