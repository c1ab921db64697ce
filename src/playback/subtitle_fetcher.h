#pragma once

#include "playback/subtitle_cue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <stdexcept>

// A subtitle file could not be read. The message names the cause ("subtitle http 404"),
// never the address: signed addresses carry credentials.
class SubtitleFetchError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One GET of a subtitle address: the body decoded as UTF-8 with malformed sequences
// replaced, or a thrown SubtitleFetchError ("subtitle http " + status for a status outside
// 200..299). Tests script it; production uses verifiedHttpSubtitleGet.
using SubtitleGet = std::function<QCoro::Task<QString>(QUrl address)>;

// The production GET: a fresh network access manager per request, the peer verified against
// the system store plus `extraCaFile` (empty: the system store only), redirects not followed
// (a 3xx fails like any other status outside 200..299), no time limit of its own.
SubtitleGet verifiedHttpSubtitleGet(const QString &extraCaFile);

// The addresses tried in turn: the address itself, then, when it has a query, the same
// address with an empty query (a signed address whose signature the file server refuses
// may still be served unsigned). Duplicates are removed.
QStringList subtitleCandidates(const QString &address);

// Fetches and parses the first candidate that gives cues. Gives an empty list when no
// candidate gave cues but a fetch succeeded (or nothing failed); otherwise rethrows the
// last failure.
QCoro::Task<QList<SubtitleCue>> fetchSubtitles(QString address, SubtitleGet get);

// The cues of a resource packaged with the application (":/path", "qrc:/path", or a path
// relative to the resource root); throws SubtitleFetchError when it does not exist.
// Files on disk are never read from here.
QList<SubtitleCue> readPackagedSubtitles(const QString &path);

// A lesson's subtitle address (non-empty): an address beginning with "http" is fetched,
// anything else is a packaged resource. Throws SubtitleFetchError when the file is unreadable.
QCoro::Task<QList<SubtitleCue>> loadSubtitleCues(QString address, SubtitleGet get);
