/*
 * Feeds hand-written HTTP/1.1 response bytes straight into HttpResponseReader, with no socket, and
 * checks the state it ends in. The caps rows hand over everything in one feed and look at the size
 * limits and at malformed framing. The splitAnywhere rows replay well-formed answers in tiny
 * pieces and expect the same status and body each time.
 */
#include "backend/http_response_reader.h"

#include <QtTest>

using State = HttpResponseReader::State;
Q_DECLARE_METATYPE(HttpResponseReader::State)

namespace {

// Each header in `headers` must bring its own CRLF, because the one added here is the blank line
// that ends the head. Empty `headers` gives a bare status line and that blank line.
QByteArray head(const QByteArray &headers)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n";
}

// The reader after `bytes` arrived in pieces of `piece` bytes (0: all at once).
HttpResponseReader readInPieces(const QByteArray &bytes, qsizetype piece)
{
    HttpResponseReader reader;
    if (piece <= 0) {
        reader.feed(bytes);
        return reader;
    }
    // Stops as soon as the reader is finished, so it is not fed again after reaching a final
    // state. The last piece may be shorter, since mid() clips at the end.
    for (qsizetype at = 0; at < bytes.size() && !reader.isFinished(); at += piece)
        reader.feed(bytes.mid(at, piece));
    return reader;
}

} // namespace

class HttpResponseReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void caps_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<State>("state");

        const qsizetype headCap = HttpResponseReader::maxHeadBytes;
        const qsizetype bodyCap = HttpResponseReader::maxBodyBytes;
        const QByteArray filler = "X-Filler: " + QByteArray(1000, 'f') + "\r\n";

        // The text around the padding is 47 bytes, so the whole head is headCap - 64 + 47, which
        // is 17 bytes under the cap.
        QTest::newRow("head just below its cap")
            << head("X-Pad: " + QByteArray(headCap - 64, 'p') + "\r\nContent-Length: 2\r\n") + "{}"
            << State::Done;
        QTest::newRow("head over its cap, never ended") << head(filler.repeated(70)).chopped(2)
                                                        << State::Oversized;
        QTest::newRow("head over its cap, ended") << head(filler.repeated(70)) << State::Oversized;
        QTest::newRow("interim heads count towards the cap")
            << QByteArray("HTTP/1.1 100 Continue\r\n" + filler.repeated(40) + "\r\n").repeated(2)
            << State::Oversized;
        QTest::newRow("announced length over the body cap")
            << head("Content-Length: " + QByteArray::number(bodyCap + 1) + "\r\n") << State::Oversized;
        QTest::newRow("announced length at the body cap, still arriving")
            << head("Content-Length: " + QByteArray::number(bodyCap) + "\r\n") << State::Body;
        QTest::newRow("body until close over the cap")
            << head({}) + QByteArray(bodyCap + 1, 'b') << State::Oversized;
        // 0x7ffffffffffffffe is 2^63 - 2. It still fits a signed 64-bit number, but adding just
        // the two bytes of the chunk's closing CRLF would overflow it.
        QTest::newRow("chunk size near 2^63")
            << head("Transfer-Encoding: chunked\r\n") + "7ffffffffffffffe\r\nabc" << State::Oversized;
        QTest::newRow("chunk size beyond 64 bits")
            << head("Transfer-Encoding: chunked\r\n") + "1ffffffffffffffff\r\nabc" << State::Malformed;
        QTest::newRow("chunks adding up over the cap")
            << head("Transfer-Encoding: chunked\r\n") + QByteArray::number(bodyCap, 16) + "\r\n"
                   + QByteArray(bodyCap, 'c') + "\r\n1\r\n" << State::Oversized;
        // The zeros never add up to a large chunk, so only a limit on the length of the line
        // itself can end this.
        QTest::newRow("chunk size line that never ends")
            << head("Transfer-Encoding: chunked\r\n") + QByteArray(5000, '0') << State::Malformed;
        QTest::newRow("chunked body within the caps")
            << head("Transfer-Encoding: chunked\r\n") + "2\r\n{}\r\n0\r\n\r\n" << State::Done;
    }

    void caps()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(State, state);
        QCOMPARE(readInPieces(bytes, 0).state(), state);
    }

    // Every framing gives the same body however the bytes are split, also when the end of
    // the head or a chunk line straddles two reads.
    void splitAnywhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("length") << head("Content-Length: 16\r\n") + R"({"success":true})";
        // The chunks hold 7 and 9 bytes, together the 16 of the plain body. The chunk extension
        // and the trailer must not leak into it.
        QTest::newRow("chunked") << head("Transfer-Encoding: chunked\r\n")
                                        + "7;ext=1\r\n{\"succe\r\n9\r\nss\":true}\r\n0\r\nX-T: t\r\n\r\n";
        QTest::newRow("interim head first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + head("Content-Length: 16\r\n") + R"({"success":true})";
    }

    void splitAnywhere()
    {
        QFETCH(QByteArray, bytes);
        for (const qsizetype piece : {1, 2, 3, 5, 7}) {
            const HttpResponseReader reader = readInPieces(bytes, piece);
            QCOMPARE(reader.state(), State::Done);
            QCOMPARE(reader.status(), 200);
            QCOMPARE(reader.body(), QByteArray(R"({"success":true})"));
        }
    }
};

QTEST_GUILESS_MAIN(HttpResponseReaderTest)
#include "tst_http_response_reader.moc"
