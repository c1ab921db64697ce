/*
 * Turns a subtitle address into cues, from the network or from a packaged resource.
 * loadSubtitleCues picks the source by the address prefix; the network path tries the candidate
 * addresses in turn through a SubtitleGet and parses each body until one gives cues. Failures
 * travel as SubtitleFetchError, with time limits translated into it at both the single request and
 * the whole fetch. The Clock is held by reference throughout, so it must outlive the returned
 * functions and their running tasks.
 */
#include "playback/subtitle_fetcher.h"

#include "backend/verified_tls_configuration.h"
#include "core/address_check.h"
#include "core/time_limit.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

#include <exception>
#include <memory>
#include <optional>

namespace {

// Wraps the wait for a reply in a task, the form in which withTimeLimit is handed its work here.
QCoro::Task<> finishedReply(QNetworkReply *reply)
{
    co_await reply;
}

QCoro::Task<QString> getSubtitleText(QUrl address, QString extraCaFile, Clock &clock)
{
    const QSslConfiguration verified = co_await verifiedTlsConfiguration(extraCaFile);
    // A fresh client per fetch; it goes with its reply when this coroutine ends, in every case.
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setSslConfiguration(verified);
    // A redirect therefore finishes as a plain 3xx reply, which the status check below turns into
    // a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The manager is the reply's parent, but the reply is declared later and so deleted first,
    // which detaches it and avoids a second deletion.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply *const running = reply.get();
    bool tooLarge = false;
    QObject::connect(running, &QNetworkReply::downloadProgress, running,
                     [running, &tooLarge](qint64 received, qint64 total) {
                         // The total is -1 while the length is unknown, so the bytes received are
                         // checked too. Aborting finishes the reply, which ends the wait below.
                         if (received > maxSubtitleBytes || total > maxSubtitleBytes) {
                             tooLarge = true;
                             running->abort();
                         }
                     });
    // However this coroutine ends, a reply still running is aborted: the connection to a
    // stalled host is closed and the wait for it ends, instead of being left behind.
    const auto abortIfRunning = qScopeGuard([running] {
        // Locals go in reverse order, so this runs while the reply still exists.
        if (running->isRunning())
            running->abort();
    });
    try {
        co_await withTimeLimit(finishedReply(running), clock, subtitleFetchLimit,
                               QStringLiteral("subtitle fetch"));
    } catch (const TimeLimitExceeded &) {
        throw SubtitleFetchError("subtitle fetch timeout", subtitleTimedOutText);
    }

    // Tested first because an aborted reply also carries a network error, which would hide the
    // real cause.
    if (tooLarge)
        throw SubtitleFetchError("subtitle file too large", subtitleTooLargeText);
    // No status exists when the connection itself failed; that case falls through to the network
    // error. A 404 sets both, and checking the status first reports "subtitle http 404".
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw SubtitleFetchError("subtitle http " + std::to_string(status.toInt()));
    if (reply->error() != QNetworkReply::NoError) {
        // The enum's name only: the reply's error string would quote the address.
        const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        throw SubtitleFetchError(std::string("subtitle network ") + (name ? name : "error"));
    }
    co_return QString::fromUtf8(reply->readAll());
}

// ":/a/b" for "qrc:/a/b", ":/a/b" and "a/b".
QString resourcePath(const QString &path)
{
    if (path.startsWith(QLatin1StringView("qrc:")))
        return QLatin1Char(':') + QUrl(path).path();
    if (path.startsWith(QLatin1Char(':')))
        return path;
    QString relative = path;
    // "/a/b" also becomes ":/a/b".
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QStringLiteral(":/") + relative;
}

} // namespace

SubtitleGet verifiedHttpSubtitleGet(const QString &extraCaFile, Clock &clock)
{
    return [extraCaFile, &clock](QUrl address) {
        return getSubtitleText(std::move(address), extraCaFile, clock);
    };
}

QStringList subtitleCandidates(const QString &address)
{
    QStringList candidates{address};
    QUrl url(address);
    if (url.isValid() && url.hasQuery()) {
        url.setQuery(QStringLiteral("")); // empty, not absent: the address keeps its "?"
        candidates.append(url.toString(QUrl::FullyEncoded));
    }
    // An address that already ends in a bare "?" can yield the same string twice, and would be
    // fetched twice.
    candidates.removeDuplicates();
    return candidates;
}

namespace {

QCoro::Task<QList<SubtitleCue>> fetchFirstWithCues(QString address, SubtitleGet get)
{
    std::exception_ptr lastFailure;
    bool fetched = false;
    for (const QString &candidate : subtitleCandidates(address)) {
        QString text;
        try {
            text = co_await get(QUrl(candidate));
        } catch (const std::exception &) {
            lastFailure = std::current_exception();
            // A failed candidate only gives the next one its turn.
            continue;
        }
        fetched = true;
        QList<SubtitleCue> cues = parseSubtitles(text);
        if (!cues.isEmpty())
            co_return cues;
    }
    // A 403 followed by a 404 rethrows the 404; a 403 followed by a readable file without cues
    // gives an empty list.
    if (lastFailure && !fetched)
        std::rethrow_exception(lastFailure);
    co_return QList<SubtitleCue>();
}

} // namespace

QCoro::Task<QList<SubtitleCue>> fetchSubtitles(QString address, SubtitleGet get, Clock &clock)
{
    if (!isAllowedAddress(QUrl(address), AllowedSchemes::HttpsOnly))
        throw SubtitleFetchError("subtitle address refused");
    try {
        // One limit spans all candidates: if the first takes 7 s, the second has 3 s left.
        co_return co_await withTimeLimit(fetchFirstWithCues(std::move(address), std::move(get)),
                                         clock, subtitleFetchLimit, QStringLiteral("subtitle fetch"));
    } catch (const TimeLimitExceeded &) {
        throw SubtitleFetchError("subtitle fetch timeout", subtitleTimedOutText);
    }
}

QList<SubtitleCue> readPackagedSubtitles(const QString &path)
{
    QFile file(resourcePath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw SubtitleFetchError("subtitle resource missing");
    return parseSubtitles(QString::fromUtf8(file.readAll()));
}

QCoro::Task<QList<SubtitleCue>> loadSubtitleCues(QString address, SubtitleGet get, Clock &clock)
{
    // Plain "http:" matches too, so it is refused by fetchSubtitles instead of being looked up as
    // a resource.
    if (address.startsWith(QLatin1StringView("http")))
        co_return co_await fetchSubtitles(std::move(address), std::move(get), clock);
    co_return readPackagedSubtitles(address);
}

SubtitleLoader verifiedSubtitleLoader(const QString &extraCaFile, Clock &clock)
{
    return [get = verifiedHttpSubtitleGet(extraCaFile, clock), &clock](QString address) {
        return loadSubtitleCues(std::move(address), get, clock);
    };
}
