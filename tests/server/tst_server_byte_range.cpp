/*
 * Feeds Range header values and a file size to ByteRange::fromHeader and checks the kind of range
 * and its first and last byte. Both ends are inclusive, so a whole file of 1000 bytes is 0 to 999.
 * The rows fall into three groups: ranges that are served, ranges that lie outside the file, and
 * headers that are ignored in favour of the whole file.
 */
#include "server/media/byte_range.h"

#include <QtTest>

using server::ByteRange;

// Range headers against a file of 1000 bytes: what is served, and what is ignored.
class TstServerByteRange : public QObject
{
    Q_OBJECT

private slots:
    void fromHeader_data();
    void fromHeader();
};

// Makes Kind usable as a column type; it stands ahead of the functions that add and fetch that
// column.
Q_DECLARE_METATYPE(ByteRange::Kind)

void TstServerByteRange::fromHeader_data()
{
    using Kind = ByteRange::Kind;
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<ByteRange::Kind>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    QTest::newRow("no header") << QByteArray() << 1000ll << Kind::Whole << 0ll << 999ll;
    QTest::newRow("closed") << QByteArray("bytes=0-99") << 1000ll << Kind::Partial << 0ll << 99ll;
    QTest::newRow("one byte") << QByteArray("bytes=5-5") << 1000ll << Kind::Partial << 5ll << 5ll;
    QTest::newRow("open end") << QByteArray("bytes=900-") << 1000ll << Kind::Partial << 900ll << 999ll;
    // The end is cut to the last byte, min(5000, 999) = 999, and the range still counts as
    // partial.
    QTest::newRow("end beyond the file is cut") << QByteArray("bytes=990-5000") << 1000ll
                                                << Kind::Partial << 990ll << 999ll;
    // The last 100 bytes start at 1000 - 100 = 900.
    QTest::newRow("suffix") << QByteArray("bytes=-100") << 1000ll << Kind::Partial << 900ll << 999ll;
    // 1000 - 5000 would be negative, so the start stays at 0; the kind is Partial even though all
    // bytes are covered.
    QTest::newRow("suffix longer than the file") << QByteArray("bytes=-5000") << 1000ll
                                                 << Kind::Partial << 0ll << 999ll;
    QTest::newRow("blanks around") << QByteArray(" bytes= 10 - 19 ") << 1000ll << Kind::Partial
                                   << 10ll << 19ll;
    // The last valid index is 999, so a start of 1000 is already outside. The 0 and -1 in such
    // rows are fillers that fromHeader does not compare.
    QTest::newRow("start at the end") << QByteArray("bytes=1000-") << 1000ll
                                      << Kind::Unsatisfiable << 0ll << -1ll;
    QTest::newRow("zero suffix") << QByteArray("bytes=-0") << 1000ll << Kind::Unsatisfiable << 0ll
                                 << -1ll;
    // With no bytes at all, even a start of 0 is outside.
    QTest::newRow("empty file") << QByteArray("bytes=0-") << 0ll << Kind::Unsatisfiable << 0ll
                                << -1ll;
    // Headers that HTTP lets a server ignore: the whole file is sent.
    QTest::newRow("other unit") << QByteArray("items=0-9") << 1000ll << Kind::Whole << 0ll << 999ll;
    QTest::newRow("reversed") << QByteArray("bytes=50-10") << 1000ll << Kind::Whole << 0ll << 999ll;
    QTest::newRow("several ranges") << QByteArray("bytes=0-9,20-29") << 1000ll << Kind::Whole
                                    << 0ll << 999ll;
    // This is neither a suffix length nor a start and an end, so it is ignored.
    QTest::newRow("negative start") << QByteArray("bytes=-5-9") << 1000ll << Kind::Whole << 0ll
                                    << 999ll;
    QTest::newRow("not a number") << QByteArray("bytes=a-9") << 1000ll << Kind::Whole << 0ll << 999ll;
    // Twenty digits do not fit in a qint64. Such an end makes the header ignored, unlike 5000
    // above, which is cut to the file.
    QTest::newRow("overflowing number") << QByteArray("bytes=0-99999999999999999999") << 1000ll
                                        << Kind::Whole << 0ll << 999ll;
    QTest::newRow("no dash") << QByteArray("bytes=10") << 1000ll << Kind::Whole << 0ll << 999ll;
}

void TstServerByteRange::fromHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, fileSize);
    QFETCH(ByteRange::Kind, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, last);

    const ByteRange range = ByteRange::fromHeader(header, fileSize);
    QCOMPARE(range.kind, kind);
    // An unsatisfiable range has no bytes to name, so its ends are left unchecked.
    if (kind != ByteRange::Kind::Unsatisfiable) {
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }
}

QTEST_GUILESS_MAIN(TstServerByteRange)
#include "tst_server_byte_range.moc"
