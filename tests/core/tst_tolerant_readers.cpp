/*
 * Checks the readers that turn loosely typed JSON values into text, numbers and lists. Each data
 * function pairs a JSON text with the expected result, and its test parses that text and calls the
 * reader. A value that doesn't fit gives the default text, zero or an empty list.
 */
#include "core/tolerant_readers.h"

#include <QtTest>

#include <limits>

class TolerantReadersTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanTextReadsTolerantly_data();
    void cleanTextReadsTolerantly();
    void numbersReadTolerantly_data();
    void numbersReadTolerantly();
    void readTextList_data();
    void readTextList();
};

void TolerantReadersTest::cleanTextReadsTolerantly_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null gives default") << QByteArray("null") << "D";
    QTest::newRow("trimmed") << QByteArray(R"("  课程 A \n")") << "课程 A";
    QTest::newRow("blank gives default") << QByteArray(R"("   ")") << "D";
    // The NUL in front shields a space from trimming. NULs must go first and the trim come after,
    // or the result would be " abc".
    QTest::newRow("NUL removed") << QByteArray(R"("\u0000 ab\u0000c ")") << "abc";
    // The check for blank text has to follow the removal, since only then is nothing left.
    QTest::newRow("only NUL gives default") << QByteArray(R"("\u0000")") << "D";
    QTest::newRow("integer") << QByteArray("42") << "42";
    QTest::newRow("real") << QByteArray("1.5") << "1.5";
    QTest::newRow("boolean") << QByteArray("false") << "false";
}

void TolerantReadersTest::cleanTextReadsTolerantly()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(cleanText(Json::parse(value.toStdString()), QStringLiteral("D")), expected);
}

void TolerantReadersTest::numbersReadTolerantly_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");

    // Too large for 32 bits, yet small enough for a double to hold exactly, so both columns can
    // name the same number.
    QTest::newRow("integer") << QByteArray("1765800000123") << qint64(1765800000123) << 1765800000123.0;
    QTest::newRow("real truncated toward zero") << QByteArray("-2.9") << qint64(-2) << -2.9;
    QTest::newRow("numeric text") << QByteArray(R"(" 120 ")") << qint64(120) << 120.0;
    // Differs from a JSON real, which is cut to its whole part: text must be a whole number for
    // readInt, so this gives 0 and not 12.
    QTest::newRow("real text is no integer") << QByteArray(R"("12.5")") << qint64(0) << 12.5;
    QTest::newRow("word") << QByteArray(R"("abc")") << qint64(0) << 0.0;
    QTest::newRow("infinite text") << QByteArray(R"("inf")") << qint64(0) << 0.0;
    // A boolean has a text form for cleanText but is no number: true doesn't become 1.
    QTest::newRow("boolean") << QByteArray("true") << qint64(0) << 0.0;
    QTest::newRow("null") << QByteArray("null") << qint64(0) << 0.0;
    QTest::newRow("object") << QByteArray(R"({"a":1})") << qint64(0) << 0.0;
    // Converting a double this large to qint64 is undefined in C++, so readInt has to limit it
    // first; readNumber returns it unchanged.
    QTest::newRow("huge real clamps") << QByteArray("1e300") << std::numeric_limits<qint64>::max() << 1e300;
}

void TolerantReadersTest::numbersReadTolerantly()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, integer);
    QFETCH(double, real);
    const Json parsed = Json::parse(value.toStdString());
    QCOMPARE(readInt(parsed), integer);
    QCOMPARE(readNumber(parsed), real);
}

void TolerantReadersTest::readTextList_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every separator")
        << QByteArray(R"(" d1 ，d2 / d3、 d4 ")") << QStringList{"d1", "d2", "d3", "d4"};
    QTest::newRow("runs and commas") << QByteArray(R"("a,,b  c")") << QStringList{"a", "b", "c"};
    // An array counts as already split, so the comma in "a,b" stays. Elements are still trimmed,
    // the empty text and null are dropped, and 7 becomes text.
    QTest::newRow("list keeps element texts")
        << QByteArray(R"([" a,b ", "", null, 7])") << QStringList{"a,b", "7"};
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList{};
    QTest::newRow("null") << QByteArray("null") << QStringList{};
    QTest::newRow("number") << QByteArray("12") << QStringList{"12"};
}

void TolerantReadersTest::readTextList()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, expected);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::readTextList(Json::parse(value.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TolerantReadersTest)
#include "tst_tolerant_readers.moc"
