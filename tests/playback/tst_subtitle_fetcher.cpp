/*
 * Checks which addresses a subtitle load tries, what it makes of each answer and when it gives up.
 * The retry and refusal cases use a GET scripted in memory, while the status, certificate,
 * decoding and size cases send real requests to a local TLS server. Either way the cue task passes
 * through describedOutcome, which turns cues or a failure into one string, so a table row can
 * state success and failure in the same column. Time comes from a virtual clock, which lets the
 * timeout case run without waiting for the limit.
 */
#include "backend/scripted_tls_server.h"
#include "playback/subtitle_fetcher.h"
#include "support/async_test.h"
#include "support/test_pki.h"
#include "support/virtual_clock.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

namespace {

using Peer = ScriptedTlsServer::Peer;

const QByteArray oneCueSrt = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";

// A scripted GET: per call the next outcome, a body or (prefixed "!") a failure message.
struct ScriptedGet
{
    // Consumed from the front, one per call. takeFirst needs a non-empty list, so a case must
    // script at least as many outcomes as the calls it expects.
    QStringList outcomes;
    // Filled before the outcome is looked at, so failed calls count too.
    QStringList requested;

    // The returned function keeps a pointer to this object, so the ScriptedGet must stay in place
    // until the fetch has ended.
    SubtitleGet get()
    {
        return [this](QUrl address) -> QCoro::Task<QString> {
            requested.append(address.toString(QUrl::FullyEncoded));
            const QString outcome = outcomes.takeFirst();
            // "!subtitle http 403" throws with the message "subtitle http 403"; describedOutcome
            // puts the "!" back, so script and expectation read alike.
            if (outcome.startsWith(u'!'))
                throw SubtitleFetchError(outcome.mid(1).toStdString());
            co_return outcome;
        };
    }
};

// The outcome of a fetch: the cue texts joined by "|", or "!" + the failure message. Caught
// inside a coroutine: QCoro::waitFor never returns from a task that ends in an exception.
QCoro::Task<QString> describedOutcome(QCoro::Task<QList<SubtitleCue>> task, QString *status = nullptr)
{
    // Only SubtitleFetchError becomes text. Another exception type would still leave this
    // coroutine.
    try {
        QStringList texts;
        for (const SubtitleCue &cue : co_await std::move(task))
            texts.append(cue.text);
        // Without cues this is the empty string, so "" in a table means the load succeeded but
        // found nothing to show.
        co_return texts.join(u'|');
    } catch (const SubtitleFetchError &error) {
        // Written on failure only; after a success the caller's string keeps its old value.
        if (status)
            *status = error.statusText();
        co_return u'!' + QString::fromStdString(error.what());
    }
}

QString outcomeOf(QCoro::Task<QList<SubtitleCue>> &&task)
{
    return awaitTask(describedOutcome(std::move(task)));
}

// A clock whose limits never run out unless a test moves it.
VirtualClock &stillClock()
{
    // One instance shared by every test that asks for it. A test that needs time to pass makes its
    // own clock, or the limits of later tests would be affected.
    static VirtualClock clock;
    return clock;
}

QCoro::Task<QList<SubtitleCue>> fetchOver(const QString &address, SubtitleGet get)
{
    return fetchSubtitles(address, std::move(get), stillClock());
}

SubtitleGet verifiedGet()
{
    return verifiedHttpSubtitleGet(TestPki::caFile(), stillClock());
}

QString requestLine(const ScriptedTlsServer::Request &request)
{
    // The head's first line without its line end, such as "GET /sub/1.srt?sign=secret HTTP/1.1".
    return QString::fromLatin1(request.head.left(request.head.indexOf('\r')));
}

} // namespace

// Lets Peer be a test data column. The macro specialises a Qt template, so it has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ScriptedTlsServer::Peer)

class TestSubtitleFetcher : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with its _data slot by name and runs the test once per row; renaming
    // one of a pair breaks the link.
    void candidates_data();
    void candidates();
    void triesCandidatesInTurn_data();
    void triesCandidatesInTurn();
    void signedAddressRetriedWithoutItsQuery();
    void failsOnErrorStatusAndUntrustedPeer_data();
    void failsOnErrorStatusAndUntrustedPeer();
    void replacesMalformedUtf8();
    void readsPackagedResources_data();
    void readsPackagedResources();
    void onlyHttpsIsFetched_data();
    void onlyHttpsIsFetched();
    void stalledFetchEndsAtTheLimit_data();
    void stalledFetchEndsAtTheLimit();
    void oversizedFileIsRefused();
};

void TestSubtitleFetcher::candidates_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("candidates");

    // The order matters: the full address comes first. The second keeps the bare "?" and loses
    // only what follows it.
    QTest::newRow("signed") << "https://m.example/s.vtt?sign=ab&t=1"
                            << QStringList{"https://m.example/s.vtt?sign=ab&t=1", "https://m.example/s.vtt?"};
    QTest::newRow("no query") << "https://m.example/s.vtt" << QStringList{"https://m.example/s.vtt"};
    // Stripping the query would give the same address again, so it is listed once and not
    // requested twice.
    QTest::newRow("empty query already") << "https://m.example/s.vtt?" << QStringList{"https://m.example/s.vtt?"};
}

void TestSubtitleFetcher::candidates()
{
    QFETCH(QString, address);
    QFETCH(QStringList, candidates);
    QCOMPARE(subtitleCandidates(address), candidates);
}

void TestSubtitleFetcher::triesCandidatesInTurn_data()
{
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("calls");

    const QString cues = QString::fromUtf8(oneCueSrt);
    // One call: cues from the first candidate end the search.
    QTest::newRow("first gives cues") << QStringList{cues} << "Hello" << 1;
    QTest::newRow("first fails, second gives cues") << QStringList{"!subtitle http 403", cues} << "Hello" << 2;
    QTest::newRow("both fail: the last failure") << QStringList{"!subtitle http 403", "!subtitle http 404"}
                                                 << "!subtitle http 404" << 2;
    // A candidate that was read but held no cues outweighs a failure, whichever of the two comes
    // first. Only when both fail is a failure reported.
    QTest::newRow("read without cues, then failure: empty")
        << QStringList{"not a subtitle file", "!subtitle http 404"} << "" << 2;
    QTest::newRow("failure, then read without cues: empty")
        << QStringList{"!subtitle http 403", "not a subtitle file"} << "" << 2;
}

void TestSubtitleFetcher::triesCandidatesInTurn()
{
    QFETCH(QStringList, outcomes);
    QFETCH(QString, result);
    QFETCH(int, calls);

    ScriptedGet scripted{outcomes, {}};
    // The query matters here: without it there would be a single candidate and the two-call rows
    // could not pass.
    QCOMPARE(outcomeOf(fetchOver(QStringLiteral("https://m.example/s.srt?sign=ab"), scripted.get())), result);
    QCOMPARE(scripted.requested.size(), calls);
}

void TestSubtitleFetcher::signedAddressRetriedWithoutItsQuery()
{
    ScriptedTlsServer server;
    QVERIFY(server.start());
    // Answers are used in the order added: the signed request gets 403, the retry gets the cue.
    server.addAnswer(ScriptedTlsServer::response(403, "expired"));
    server.addAnswer(ScriptedTlsServer::response(200, oneCueSrt));
    const QString address = QStringLiteral("https://127.0.0.1:%1/sub/1.srt?sign=secret").arg(server.serverPort());

    QCOMPARE(outcomeOf(fetchOver(address, verifiedGet())), "Hello");
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(requestLine(server.requests()[0]), "GET /sub/1.srt?sign=secret HTTP/1.1");
    // Checks only that the signature is gone, not the exact form of the retried address.
    QVERIFY2(!requestLine(server.requests()[1]).contains("sign"), qPrintable(requestLine(server.requests()[1])));
}

void TestSubtitleFetcher::failsOnErrorStatusAndUntrustedPeer_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure");

    QTest::newRow("404") << Peer::Trusted << 404 << "!subtitle http 404";
    // A redirect counts as a failure like any other error status, even though its body is a
    // readable subtitle.
    QTest::newRow("redirect is not followed") << Peer::Trusted << 302 << "!subtitle http 302";
    QTest::newRow("untrusted certificate") << Peer::Untrusted << 200 << "!subtitle network SslHandshakeFailedError";
    QTest::newRow("certificate beyond loopback") << Peer::Outside << 200 << "!subtitle network SslHandshakeFailedError";
}

void TestSubtitleFetcher::failsOnErrorStatusAndUntrustedPeer()
{
    QFETCH(Peer, peer);
    QFETCH(int, status);
    QFETCH(QString, failure);

    ScriptedTlsServer server;
    QVERIFY(server.start());
    ScriptedTlsServer::Script script;
    script.peer = peer;
    // The body holds a valid cue in every row, so a failure can only come from the status or the
    // certificate, not from unreadable text.
    script.answer = {{0, ScriptedTlsServer::response(status, oneCueSrt)}};
    server.addScript(script);
    const QString address = QStringLiteral("https://127.0.0.1:%1/sub/1.srt").arg(server.serverPort());

    QCOMPARE(outcomeOf(fetchOver(address, verifiedGet())), failure);
    // Looks at the expected text, which the comparison above has just shown to equal the real
    // outcome.
    QVERIFY(!failure.contains(QStringLiteral("127.0.0.1"))); // no address in a failure
}

void TestSubtitleFetcher::replacesMalformedUtf8()
{
    ScriptedTlsServer server;
    QVERIFY(server.start());
    // 0xFF and 0xFE can never occur in UTF-8. Each becomes one U+FFFD and the text around them
    // survives. The space after \xfe also ends the hex escape, which would otherwise swallow the
    // B.
    server.addAnswer(ScriptedTlsServer::response(200, "00:00:01.000 --> 00:00:02.000\nA\xff\xfe B 你好\n"));
    const QString address = QStringLiteral("https://127.0.0.1:%1/a.vtt").arg(server.serverPort());

    QCOMPARE(outcomeOf(fetchOver(address, verifiedGet())),
             QStringLiteral("A\uFFFD\uFFFD B 你好"));
}

void TestSubtitleFetcher::readsPackagedResources_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");

    // The first three rows are different spellings of one packaged file and must give the same
    // cue.
    QTest::newRow("resource path") << ":/fixtures/packaged.vtt" << "打包字幕";
    QTest::newRow("qrc address") << "qrc:/fixtures/packaged.vtt" << "打包字幕";
    QTest::newRow("relative path") << "fixtures/packaged.vtt" << "打包字幕";
    QTest::newRow("missing") << "fixtures/none.vtt" << "!subtitle resource missing";
}

void TestSubtitleFetcher::readsPackagedResources()
{
    QFETCH(QString, address);
    QFETCH(QString, result);
    // Stays false in the "missing" row too: an absent packaged file fails and does not fall back
    // to the network.
    bool fetched = false;
    const SubtitleGet get = [&fetched](QUrl) -> QCoro::Task<QString> {
        fetched = true;
        co_return QString();
    };
    QCOMPARE(outcomeOf(loadSubtitleCues(address, get, stillClock())), result);
    QVERIFY(!fetched); // a packaged file is never fetched over the network
}

// A plain-http fetch would carry the signed folder key in clear.
void TestSubtitleFetcher::onlyHttpsIsFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("http") << "http://m.example/s.vtt?sign=secret";
    QTest::newRow("https without host") << "https:///s.vtt";
}

void TestSubtitleFetcher::onlyHttpsIsFetched()
{
    QFETCH(QString, address);
    // The script holds a good cue, so a wrongly allowed fetch would show up as "Hello" instead of
    // a refusal.
    ScriptedGet scripted{{QString::fromUtf8(oneCueSrt)}, {}};
    QString status;
    QCOMPARE(awaitTask(describedOutcome(loadSubtitleCues(address, scripted.get(), stillClock()), &status)),
             "!subtitle address refused");
    QCOMPARE(status, subtitleLoadFailedText);
    // The refusal comes before the GET is called, so nothing was sent.
    QVERIFY(scripted.requested.isEmpty());
}

// A host that never answers holds the lesson start for the limit at most, on the clock the
// page runs on; the status then says why no subtitles are shown.
void TestSubtitleFetcher::stalledFetchEndsAtTheLimit_data()
{
    QTest::addColumn<bool>("realGet");
    QTest::newRow("a GET that never completes") << false;
    QTest::newRow("a server that never answers") << true;
}

void TestSubtitleFetcher::stalledFetchEndsAtTheLimit()
{
    QFETCH(bool, realGet);
    // A clock of its own, because this test moves time forward.
    VirtualClock clock;
    ScriptedTlsServer server;
    QVERIFY(server.start());
    ScriptedTlsServer::Script silent;
    silent.closeAfterAnswer = false; // reads the request, then holds the connection
    server.addScript(silent);
    // Would finish with empty text after a virtual hour; the expected timeout shows that the limit
    // cuts it off first.
    const SubtitleGet never = [&clock](QUrl) -> QCoro::Task<QString> {
        co_await clock.sleep(std::chrono::hours(1), nullptr);
        co_return QString();
    };
    const SubtitleGet get = realGet ? verifiedHttpSubtitleGet(TestPki::caFile(), clock) : never;
    const QString address = QStringLiteral("https://127.0.0.1:%1/sub/1.srt?sign=s").arg(server.serverPort());

    // Empty until the callback has run, which tells "not finished" apart from an empty result.
    std::optional<QString> outcome;
    QString status;
    // Connecting instead of awaiting returns at once, leaving the test free to move the clock
    // while the fetch is pending.
    QCoro::connect(describedOutcome(fetchSubtitles(address, get, clock), &status), &server,
                   [&outcome](const QString &result) { outcome = result; });
    // Sockets work in real time. Moving the virtual clock before the request has arrived could end
    // the fetch while it is still connecting, and the silent server would go untested.
    if (realGet)
        QTRY_COMPARE(server.requests().size(), 1);
    const qint64 startedAt = clock.nowMs();
    QVERIFY(clock.runUntil([&] { return outcome.has_value(); }, subtitleFetchLimit + std::chrono::seconds(1)));

    QCOMPARE(*outcome, "!subtitle fetch timeout");
    QCOMPARE(status, subtitleTimedOutText);
    // The address has a query and so two candidates, yet the whole fetch takes exactly one limit,
    // not one for each.
    QCOMPARE(clock.nowMs() - startedAt, subtitleFetchLimit.count());
}

void TestSubtitleFetcher::oversizedFileIsRefused()
{
    ScriptedTlsServer server;
    QVERIFY(server.start());
    // One byte over the maximum is the smallest size that must be refused. The filler holds no
    // cue, so accepting it would give "" and not the failure.
    server.addAnswer(ScriptedTlsServer::response(200, QByteArray(maxSubtitleBytes + 1, 'x')));
    const QString address = QStringLiteral("https://127.0.0.1:%1/big.vtt").arg(server.serverPort());

    QString status;
    QCOMPARE(awaitTask(describedOutcome(fetchOver(address, verifiedGet()), &status)),
             "!subtitle file too large");
    QCOMPARE(status, subtitleTooLargeText);
}

// Sockets and coroutines need the event loop of a QCoreApplication, but no display.
QTEST_GUILESS_MAIN(TestSubtitleFetcher)
#include "tst_subtitle_fetcher.moc"
