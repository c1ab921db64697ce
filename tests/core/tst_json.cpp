/*
 * Checks two defences against deeply nested JSON. parseJson refuses text nested deeper than
 * maxJsonDepth, and the text, number and list readers treat an array or object in a single field
 * as holding no value. The first is driven by generated text, the second by small parsed values
 * and by one value assembled in memory, since no accepted text could be that deep.
 */
#include "core/json.h"
#include "core/tolerant_readers.h"

#include <QtTest>

namespace {

QByteArray nestedArrays(int depth, const QByteArray &inside = {})
{
    // The depth counts the innermost pair too: a depth of 3 gives "[[[]]]", and anything passed as
    // inside lands in that last pair.
    return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
}

// Built without parsing, so that nothing limits its depth.
Json deepValue(int depth)
{
    Json value = Json::array();
    // Starts at 1 because the empty array above is already the first level, so a depth of 3 wraps
    // it twice.
    for (int i = 1; i < depth; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

} // namespace

class JsonTest : public QObject
{
    Q_OBJECT

private slots:
    void nestingLimit_data();
    void nestingLimit();
    void nestedValuesAreNoText_data();
    void nestedValuesAreNoText();
    void readersNeverWalkDeepValues();
};

void JsonTest::nestingLimit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parsed");

    QTest::newRow("at the limit") << nestedArrays(maxJsonDepth) << true;
    QTest::newRow("one level deeper") << nestedArrays(maxJsonDepth + 1) << false;
    // The object itself takes one level, so one array fewer fits inside it.
    QTest::newRow("objects count like arrays")
        << QByteArray(R"({"a":)") + nestedArrays(maxJsonDepth - 1) + "}" << true;
    QTest::newRow("objects one level deeper")
        << QByteArray(R"({"a":)") + nestedArrays(maxJsonDepth) + "}" << false;
    QTest::newRow("brackets inside strings do not count")
        << QByteArray(R"({"a":")") + nestedArrays(500) + R"("})" << true;
    QTest::newRow("an escaped quote does not end the string")
        << QByteArray(R"({"a":"\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\"})") << true;
    // One more bracket is opened here than the limit allows, but the two inner arrays sit side by
    // side and each only just reaches it. The depth must therefore drop again at a closing
    // bracket.
    QTest::newRow("siblings do not add up")
        << nestedArrays(maxJsonDepth - 1, nestedArrays(1) + "," + nestedArrays(1)) << true;
    QTest::newRow("hostile sign-in field 200,000 deep")
        << QByteArray(R"({"action":"loginAppAccount","password":)") + nestedArrays(200000) + "}" << false;
}

void JsonTest::nestingLimit()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parsed);
    QCOMPARE(parseJson(text).has_value(), parsed);
}

void JsonTest::nestedValuesAreNoText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");

    // The spaces show where the readers differ: textOf keeps them, cleanText trims them.
    QTest::newRow("string") << QByteArray(R"(" a ")") << " a ";
    QTest::newRow("integer") << QByteArray("-12") << "-12";
    QTest::newRow("real") << QByteArray("1.5") << "1.5";
    QTest::newRow("boolean") << QByteArray("true") << "true";
    QTest::newRow("array") << QByteArray(R"(["secret"])") << "fallback";
    QTest::newRow("object") << QByteArray(R"({"a":"b"})") << "fallback";
    QTest::newRow("null") << QByteArray("null") << "fallback";
}

// A text field holding an array or an object reads as absent everywhere: the key reader,
// the tolerant readers and the list reader.
void JsonTest::nestedValuesAreNoText()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    const Json object = *parseJson(R"({"field":)" + value + "}");
    const QString fallback = QStringLiteral("fallback");
    QCOMPARE(textOf(object, "field", fallback), text);
    QCOMPARE(cleanText(object.at("field"), fallback), text == fallback ? fallback : text.trimmed());
}

// Values deeper than any parse allows (built in code) still read as no text at once: no
// reader walks or prints them.
void JsonTest::readersNeverWalkDeepValues()
{
    Json object = Json::object();
    object["password"] = deepValue(200000); // moved in: a copy would recurse as deep
    // Must stay a reference, as taking the value would copy all its levels.
    const Json &deep = object.at("password");
    QVERIFY(textForm(deep).isNull());
    QCOMPARE(textOf(object, "password", QStringLiteral("-")), QStringLiteral("-"));
    QCOMPARE(cleanText(deep, QStringLiteral("-")), QStringLiteral("-"));
    QCOMPARE(readInt(deep), 0);
    QCOMPARE(readNumber(deep), 0.0);
    QVERIFY(!holdsNumber(deep));
    QCOMPARE(readTextList(deep), QStringList());
}

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
