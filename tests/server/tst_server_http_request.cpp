/*
 * These tests feed raw HTTP bytes to an HttpRequestReader and check the state it reports: Reading
 * while more is needed, Complete with a request to inspect, or Refused with an HTTP status. A
 * reader serves one connection: after Complete, startNext() moves on to the bytes it already
 * holds. No sockets are involved, so the way bytes are split is decided by each test, mostly
 * through feedInPieces().
 */
#include "server/http/http_request.h"

#include <QtTest>

using server::HttpLimits;
using server::HttpRequestReader;

// Reading one request within the limits, whatever pieces the bytes arrive in.
class TstServerHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    void readsWholeRequests_data();
    void readsWholeRequests();
    void refusals_data();
    void refusals();
    void refusesAnOversizedBodyBeforeItArrives();
    void asksForTheBodyWhenTheClientWaits();
    void pathSegmentsAreDecodedOneByOne();
    void keepAliveFollowsVersionAndConnectionHeader_data();
    void keepAliveFollowsVersionAndConnectionHeader();
    void readsTheNextRequestFromBytesAlreadyReceived();
};

namespace {

// The cases are sized against these numbers: heads of more than 1,100 bytes and an announced body
// of 101 bytes must be over the limit. Changing a limit means resizing those cases.
const HttpLimits limits{1024, 100, 15'000, 8, 30'000, 100};

// Feeds bytes in pieces of pieceSize and gives the final state.
HttpRequestReader::State feedInPieces(HttpRequestReader &reader, const QByteArray &bytes,
                                      qsizetype pieceSize)
{
    HttpRequestReader::State state = HttpRequestReader::State::Reading;
    // Stops at the first state other than Reading, so the pieces after a complete or refused
    // request are not fed. The last piece may be shorter, as mid() stops at the end of the bytes.
    for (qsizetype at = 0; at < bytes.size() && state == HttpRequestReader::State::Reading; at += pieceSize)
        state = reader.feed(bytes.mid(at, pieceSize));
    return state;
}

} // namespace

void TstServerHttpRequest::readsWholeRequests_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::newRow("all at once") << qsizetype(4096);
    QTest::newRow("byte by byte") << qsizetype(1);
    // The blank line ending the head takes four bytes, so with pieces of three it can never arrive
    // whole in one piece.
    QTest::newRow("terminator split") << qsizetype(3);
}

void TstServerHttpRequest::readsWholeRequests()
{
    QFETCH(qsizetype, pieceSize);
    // The announced 13 bytes are the 12 of the JSON text and its newline. Fed all at once, the
    // start of the next request arrives in the same piece and must stay out of the body.
    const QByteArray bytes = "POST /backendCore?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nContent-Length: 13\r\n\r\n"
                             "{\"action\":1}\nGET /next HTTP/1.1\r\n\r\n";
    HttpRequestReader reader(limits);
    QCOMPARE(feedInPieces(reader, bytes, pieceSize), HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().method, "POST");
    // The query string is cut off the path, and the header below is found by a name in another
    // letter case than it was sent in.
    QCOMPARE(reader.request().path, "/backendCore");
    QCOMPARE(reader.request().header("content-type"), "application/json");
    // Exactly the announced body; what follows it is not this request's.
    QCOMPARE(reader.request().body, "{\"action\":1}\n");
}

void TstServerHttpRequest::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // The 24 bytes before the filler and 2,000 of filler pass 1,024 with no blank line in sight,
    // so the reader has to give up without waiting for one. The next case does have its end, at
    // 1,128 bytes, and is refused all the same.
    QTest::newRow("head beyond the limit without its end")
        << "GET / HTTP/1.1\r\nX-Long: " + QByteArray(2000, 'a') << 431;
    QTest::newRow("head beyond the limit with its end")
        << "GET / HTTP/1.1\r\nX-Long: " + QByteArray(1100, 'a') + "\r\n\r\n" << 431;
    QTest::newRow("chunked body") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                  << 501;
    // A lenient number parser would take 1e3 for 1000; only plain digits count as a length.
    QTest::newRow("length not a number")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n") << 400;
    QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n")
                                     << 400;
    QTest::newRow("length beyond 64 bits")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n") << 400;
    // With two lengths it is unclear where the body ends and the next request begins, so neither
    // is picked.
    QTest::newRow("two different lengths")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << 400;
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
    QTest::newRow("target not a path") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("header without a name") << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << 400;
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n  c\r\n\r\n") << 400;
}

void TstServerHttpRequest::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    HttpRequestReader reader(limits);
    // Pieces of seven bytes spread each case over several feeds, so the refusal must also come
    // when a line is cut in the middle.
    QCOMPARE(feedInPieces(reader, bytes, 7), HttpRequestReader::State::Refused);
    QCOMPARE(reader.refusalStatus(), status);
}

void TstServerHttpRequest::refusesAnOversizedBodyBeforeItArrives()
{
    HttpRequestReader reader(limits);
    // Only the head is fed: the announced length, one above 100, is enough to refuse, before any
    // body byte is received.
    QCOMPARE(reader.feed("POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n"),
             HttpRequestReader::State::Refused);
    QCOMPARE(reader.refusalStatus(), 413);
}

void TstServerHttpRequest::asksForTheBodyWhenTheClientWaits()
{
    HttpRequestReader reader(limits);
    QCOMPARE(reader.feed("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"),
             HttpRequestReader::State::Reading);
    // The client holds its body back until it is told to go on. The reader asks for that once the
    // head is read and stops asking when the two body bytes are in.
    QVERIFY(reader.awaitsContinue());
    QCOMPARE(reader.feed("{}"), HttpRequestReader::State::Complete);
    QVERIFY(!reader.awaitsContinue());
}

void TstServerHttpRequest::pathSegmentsAreDecodedOneByOne()
{
    HttpRequestReader reader(limits);
    // The path is split at its real slashes first and each segment decoded afterwards, so
    // C27%2F..%2Fx stays one segment holding slashes. Decoding first would turn it into three. The
    // last segment's escapes are the UTF-8 bytes of one character.
    QCOMPARE(reader.feed("GET /media/12/ab/C27%2F..%2Fx/%E8%AF%BE.mp4 HTTP/1.1\r\n\r\n"),
             HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().segments(),
             QStringList({"media", "12", "ab", "C27/../x", QStringLiteral("课.mp4")}));
}

void TstServerHttpRequest::keepAliveFollowsVersionAndConnectionHeader_data()
{
    // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes unless told to keep it.
    // The option is matched in any letter case and also within a comma-separated list.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("keepAlive");
    QTest::newRow("1.1") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
    QTest::newRow("1.1 close") << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << false;
    QTest::newRow("1.1 close among tokens")
        << QByteArray("GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n") << false;
    QTest::newRow("1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
    QTest::newRow("1.0 keep-alive")
        << QByteArray("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true;
}

void TstServerHttpRequest::keepAliveFollowsVersionAndConnectionHeader()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, keepAlive);
    HttpRequestReader reader(limits);
    QCOMPARE(reader.feed(head), HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().keepAlive, keepAlive);
}

void TstServerHttpRequest::readsTheNextRequestFromBytesAlreadyReceived()
{
    HttpRequestReader reader(limits);
    // Two requests in one piece, and the start of a third.
    QCOMPARE(reader.feed("POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"
                         "POST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\n[1]GET /c HT"),
             HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().body, "{}");
    QCOMPARE(reader.startNext(), HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().path, "/b");
    QCOMPARE(reader.request().body, "[1]");
    // The nine bytes "GET /c HT" are kept from the first feed, so the rest of the line completes
    // the request.
    QCOMPARE(reader.startNext(), HttpRequestReader::State::Reading);
    QCOMPARE(reader.feed("TP/1.1\r\n\r\n"), HttpRequestReader::State::Complete);
    QCOMPARE(reader.request().path, "/c");
    QVERIFY(reader.request().body.isEmpty());
    // A finished request still counts as present. Only after startNext() with no bytes left does
    // the reader wait for a new one.
    QVERIFY(!reader.awaitsRequest());
    QCOMPARE(reader.startNext(), HttpRequestReader::State::Reading);
    QVERIFY(reader.awaitsRequest());
}

QTEST_GUILESS_MAIN(TstServerHttpRequest)
#include "tst_server_http_request.moc"
