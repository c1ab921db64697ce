#pragma once

#include "playback/subtitle_cue.h"
#include "playback/subtitle_parser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stdexcept>

class Clock;

// A lesson waits for its subtitles before it starts, so a stalled subtitle host must not
// hold it longer than this; the file is small, so anything bigger than the cap is refused.
inline constexpr std::chrono::milliseconds subtitleFetchLimit{10000};
inline constexpr qint64 maxSubtitleBytes = 4 * 1024 * 1024;

// The subtitle status of a lesson whose subtitles did not come in time or were too big.
inline const QString subtitleTimedOutText = QStringLiteral("字幕加载超时，本节课先不显示字幕");
inline const QString subtitleTooLargeText = QStringLiteral("字幕文件过大，本节课不显示字幕");

// A subtitle file could not be read. The message names the cause ("subtitle http 404"),
// never the address: signed addresses carry credentials. statusText() is what the subtitle
// status shows: subtitleLoadFailedText unless the cause has a text of its own.
class SubtitleFetchError : public std::runtime_error
{
public:
    explicit SubtitleFetchError(const std::string &cause, QString statusText = subtitleLoadFailedText)
        : std::runtime_error(cause), m_statusText(std::move(statusText))
    {
    }
    const QString &statusText() const { return m_statusText; }

private:
    QString m_statusText;
};

// One GET of a subtitle address: the body decoded as UTF-8 with malformed sequences
// replaced, or a thrown SubtitleFetchError ("subtitle http " + status for a status outside
// 200..299). Tests script it; production uses verifiedHttpSubtitleGet.
using SubtitleGet = std::function<QCoro::Task<QString>(QUrl address)>;

// The production GET: a fresh network access manager per request, the peer verified against
// the system store plus `extraCaFile` (empty: the system store only), redirects not followed
// (a 3xx fails like any other status outside 200..299), the request aborted after
// subtitleFetchLimit on `clock` and a body over maxSubtitleBytes refused.
SubtitleGet verifiedHttpSubtitleGet(const QString &extraCaFile, Clock &clock);

// The addresses tried in turn: the address itself, then, when it has a query, the same
// address with an empty query (a signed address whose signature the file server refuses
// may still be served unsigned). Duplicates are removed.
QStringList subtitleCandidates(const QString &address);

// Fetches and parses the first candidate that gives cues. Gives an empty list when no
// candidate gave cues but a fetch succeeded (or nothing failed); otherwise rethrows the
// last failure. Only https addresses are fetched (the signed key of the address must not
// travel in clear); all candidates together get subtitleFetchLimit on `clock`, after which
// it fails with subtitleTimedOutText.
QCoro::Task<QList<SubtitleCue>> fetchSubtitles(QString address, SubtitleGet get, Clock &clock);

// The cues of a resource packaged with the application (":/path", "qrc:/path", or a path
// relative to the resource root); throws SubtitleFetchError when it does not exist.
// Files on disk are never read from here.
QList<SubtitleCue> readPackagedSubtitles(const QString &path);

// A lesson's subtitle address (non-empty): an address beginning with "http" is fetched,
// anything else is a packaged resource. Throws SubtitleFetchError when the file is unreadable.
QCoro::Task<QList<SubtitleCue>> loadSubtitleCues(QString address, SubtitleGet get, Clock &clock);

// The production loader of a lesson's subtitles: loadSubtitleCues over
// verifiedHttpSubtitleGet(extraCaFile, clock).
using SubtitleLoader = std::function<QCoro::Task<QList<SubtitleCue>>(QString address)>;
SubtitleLoader verifiedSubtitleLoader(const QString &extraCaFile, Clock &clock);
