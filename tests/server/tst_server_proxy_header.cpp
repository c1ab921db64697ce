/*
 * Passes byte strings to ProxyHeader::read() and checks the state, the header's length and the
 * client address that come back. reads_data() lists complete, unfinished and malformed input, and
 * reads() runs once for each row. Only complete headers have a length here; the other rows expect
 * 0 and no address.
 */
#include "server/http/proxy_header.h"

#include <QtTest>

using server::ProxyHeader;
using State = ProxyHeader::State;

// The PROXY header a balancer sends ahead of each connection: the client's address when it
// is whole and well formed, more bytes while it may still be, and a refusal for anything
// else, which no balancer sends.
class TstServerProxyHeader : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
};

void TstServerProxyHeader::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<State>("state");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("source");

    const QByteArray ipv4 = "PROXY TCP4 203.0.113.7 10.0.0.11 51234 8443\r\n";
    // The client's TLS hello follows at once and is not the header's.
    QTest::newRow("IPv4, the TLS hello behind it")
        << ipv4 + "\x16\x03\x01" << State::Complete << ipv4.size() << "203.0.113.7";
    const QByteArray ipv6 = "PROXY TCP6 2001:db8:1:2::10 2001:db8::1 51234 8443\r\n";
    QTest::newRow("IPv6") << ipv6 << State::Complete << ipv6.size() << "2001:db8:1:2::10";
    // Complete although it names no client: the length is 13 characters plus the line end, 15, and
    // the source stays empty.
    QTest::newRow("unknown client") << QByteArray("PROXY UNKNOWN\r\n") << State::Complete
                                    << qsizetype(15) << "";
    QTest::newRow("first bytes") << QByteArray("PRO") << State::Incomplete << qsizetype(0) << "";
    // The cut falls inside the second address, before any line end, so the rest may still follow.
    QTest::newRow("no end yet") << ipv4.first(30) << State::Incomplete << qsizetype(0) << "";

    // Most rows break one part of a good header. 65536 is one above the highest port, and the long
    // row has 131 bytes without a line end, so waiting for more is no longer an answer.
    const QList<std::pair<const char *, QByteArray>> malformed{
        {"a TLS hello without header", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"},
        {"an HTTP request", "GET / HTTP/1.1\r\n"},
        {"no end within the longest header", "PROXY TCP4 " + QByteArray(120, '1')},
        {"family and address differ", "PROXY TCP4 2001:db8::7 10.0.0.11 51234 8443\r\n"},
        {"not an address", "PROXY TCP4 example.com 10.0.0.11 51234 8443\r\n"},
        {"port out of range", "PROXY TCP4 203.0.113.7 10.0.0.11 65536 8443\r\n"},
        {"port with a sign", "PROXY TCP4 203.0.113.7 10.0.0.11 +5 8443\r\n"},
        {"a field missing", "PROXY TCP4 203.0.113.7 10.0.0.11 51234\r\n"},
        {"an unknown family", "PROXY UDP4 203.0.113.7 10.0.0.11 51234 8443\r\n"},
    };
    for (const auto &[name, bytes] : malformed)
        QTest::newRow(name) << bytes << State::Malformed << qsizetype(0) << "";
}

void TstServerProxyHeader::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(State, state);
    QFETCH(qsizetype, length);
    QFETCH(QString, source);
    const ProxyHeader header = ProxyHeader::read(bytes);
    QCOMPARE(header.state, state);
    QCOMPARE(header.length, length);
    // A null QHostAddress prints as an empty string, which is what rows without a client expect.
    QCOMPARE(header.source.toString(), source);
}

QTEST_GUILESS_MAIN(TstServerProxyHeader)
#include "tst_server_proxy_header.moc"
