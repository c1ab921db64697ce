/*
 * Checks the whole path of a watermark policy: lenient parsing of server JSON, changed copies, the
 * values used for drawing, the holder that announces a new policy, and the text that is composed
 * under it. Parsing never fails on odd input but falls back field by field, so the tables mostly
 * pin down which fallback applies. A policy is a value whose with-methods return changed copies,
 * while the holder is the one object here that keeps state and signals a change.
 */
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_policy.h"
#include "catalogue/watermark_text_source.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {

Json json(const char *text)
{
    return Json::parse(text);
}

// Flags as one word, badge/phone/device/time, for compact tables.
QString flagsOf(const WatermarkPolicy &p)
{
    QString flags;
    // The order of this list fixes the meaning of each digit: 1101 is a policy that hides only the
    // device. Changing it would silently change the meaning of the flags column in
    // parsePolicy_data().
    for (bool flag : {p.showBadge(), p.showPhone(), p.showDevice(), p.showTime()})
        flags += flag ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// Builds a policy straight from its fields, past the parser and its range limits. That is how the
// drawing tests get opacities such as 0.9, -1 or NaN into a policy.
WatermarkPolicy policyOf(quint32 color, double opacity = 0.12, int density = 1)
{
    WatermarkPolicy::Fields fields;
    fields.id = QStringLiteral("WM-X");
    fields.label = QStringLiteral("L");
    fields.color = color;
    fields.opacity = opacity;
    fields.density = density;
    return WatermarkPolicy(fields);
}

} // namespace

class WatermarkPolicyTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInDefault()
    {
        // The policy in force before the server has sent one. It is not the same as parsing an
        // empty object, which gives the id WM-CLOUD, another label and density 2 instead of 1.
        const WatermarkPolicy p;
        QCOMPARE(p.scope(), PlaybackPolicyScope::classRoom);
        QCOMPARE(p.id(), QString("WM-2027-COMM-01"));
        QCOMPARE(p.label(), QString("总部安全策略"));
        QVERIFY(!p.publishedAt());
        QVERIFY(p.enabled());
        QCOMPARE(flagsOf(p), QString("1111"));
        QCOMPARE(p.opacity(), 0.12);
        QCOMPARE(p.colorName(), QString("#6F6F6F"));
        QCOMPARE(p.density(), 1);
        QCOMPARE(p.seekStepSeconds(), 15);
        QCOMPARE(p.longPressRate(), 2.0);
    }

    void parsePolicy_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("density");

        // The baseline for the table: the other rows differ from it only in the fields their input
        // touches. JSON that is not an object, as in the next row, gives the same result.
        QTest::newRow("empty object") << "{}" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("not an object") << "[1,2]" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // In a raw literal the escape stays as written, so it is the JSON parser that turns it
        // into a null character. The id must lose that character as well as the spaces around it.
        QTest::newRow("id cleaned") << R"({"id":"  WM-9\u0000 "})" << "WM-9" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("blank id falls back") << R"({"id":"   "})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("numeric id") << R"({"id":42})" << "42" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // Opacity is limited to the range 0.01 to 0.72, so 0.9 becomes 0.72.
        QTest::newRow("opacity above range") << R"({"opacity":0.9})" << "WM-CLOUD" << true << "1111" << 0.72 << "#6F6F6F" << 2;
        // A text that holds a number is read as that number and then limited, so zero ends at
        // 0.01. Text that is no number, as two rows below, gives the default 0.12 instead.
        QTest::newRow("opacity text zero") << R"({"opacity":"0"})" << "WM-CLOUD" << true << "1111" << 0.01 << "#6F6F6F" << 2;
        QTest::newRow("opacity text number") << R"({"opacity":" 0.3 "})" << "WM-CLOUD" << true << "1111" << 0.3 << "#6F6F6F" << 2;
        QTest::newRow("opacity not a number") << R"({"opacity":"dim"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // Common number parsers accept this text, and NaN would slip through a range check because
        // comparisons with it are false. It has to be treated as no number.
        QTest::newRow("opacity text nan") << R"({"opacity":"nan"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // The three colour keys are tried in the order color, textColor, watermarkColor, and a
        // null counts as absent.
        QTest::newRow("color null, textColor") << R"({"color":null,"textColor":"#000000"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#000000" << 2;
        QTest::newRow("watermarkColor last") << R"({"watermarkColor":"#abc"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#AABBCC" << 2;
        // The first key that is present decides, even when its value is unusable. The result is
        // the default grey and not the valid colour in the second key.
        QTest::newRow("invalid first colour wins") << R"({"color":"zz","textColor":"#000000"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("density light") << R"({"density":"light"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 1;
        QTest::newRow("density low") << R"({"density":" low "})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 1;
        QTest::newRow("density medium") << R"({"density":"medium"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("density strong") << R"({"density":"strong"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 3;
        QTest::newRow("density high") << R"({"density":"high"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 3;
        // Words are trimmed but compared with their case, and an unknown word gives the middle
        // density 2.
        QTest::newRow("density Heavy is case sensitive") << R"({"density":"Heavy"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("density 7") << R"({"density":7})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 3;
        QTest::newRow("density 0") << R"({"density":0})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 1;
        // The fraction is cut off, not rounded, since rounding would give 3.
        QTest::newRow("density 2.9 truncated") << R"({"density":2.9})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // Converting a double this large to int is undefined in C++, so the value has to be
        // limited before it is converted.
        QTest::newRow("density huge") << R"({"density":1e300})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 3;
        QTest::newRow("enabled false") << R"({"enabled":false})" << "WM-CLOUD" << false << "1111" << 0.12 << "#6F6F6F" << 2;
        // Only the JSON boolean false switches the watermark off. The text here and the zero in
        // the next row leave it on.
        QTest::newRow("enabled text false") << R"({"enabled":"false"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("enabled zero") << R"({"enabled":0})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // The text is split at the full-width comma and at the space. displayName sets the badge
        // flag, phoneMask the phone flag and time the last one, so only the device is off: 1101.
        QTest::newRow("content fields text") << R"({"contentFields":"displayName，phoneMask time"})" << "WM-CLOUD" << true << "1101" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("content fields list") << R"({"contentFields":["deviceCode"," phone ",""]})" << "WM-CLOUD" << true << "0110" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("content fields separators") << R"({"contentFields":"phone/deviceCode、time,,"})" << "WM-CLOUD" << true << "0111" << 0.12 << "#6F6F6F" << 2;
        // A list that is present but names no known field turns all four flags off, whereas a
        // blank one, as in the next row, counts as absent and leaves them on.
        QTest::newRow("content fields case sensitive") << R"({"contentFields":"Time"})" << "WM-CLOUD" << true << "0000" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("empty content fields") << R"({"contentFields":"  "})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
        // The list alone would give 0001. The explicit flags are applied after it, turning the
        // badge on and the time off, which leaves 1000.
        QTest::newRow("explicit flags win") << R"({"contentFields":"time","showBadge":true,"showTime":false})" << "WM-CLOUD" << true << "1000" << 0.12 << "#6F6F6F" << 2;
        QTest::newRow("flag as text ignored") << R"({"showPhone":"false"})" << "WM-CLOUD" << true << "1111" << 0.12 << "#6F6F6F" << 2;
    }

    void parsePolicy()
    {
        QFETCH(QString, input);
        const WatermarkPolicy p = parseWatermarkPolicy(Json::parse(input.toStdString()));
        QTEST(p.id(), "id");
        QTEST(p.enabled(), "enabled");
        QTEST(flagsOf(p), "flags");
        QTEST(p.opacity(), "opacity");
        QTEST(p.colorName(), "color");
        QTEST(p.density(), "density");
        // Never read from the object.
        QCOMPARE(p.scope(), PlaybackPolicyScope::classRoom);
        // The label is the fixed one for parsed policies and differs from that of the built-in
        // default.
        QCOMPARE(p.label(), QString("云端安全策略"));
        QVERIFY(!p.publishedAt());
        QCOMPARE(p.seekStepSeconds(), 15);
        QCOMPARE(p.longPressRate(), 2.0);
    }

    // Each result goes through a policy and back out as colorName(), so the expected values are
    // upper case with a hash whatever the input looked like.
    void parseColor_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Each digit of the short form is doubled, so 1, a, f becomes 11, AA, FF.
        QTest::newRow("short form") << R"("#1af")" << "#11AAFF";
        // With eight digits the first two are the alpha value and are dropped, because a policy
        // keeps its opacity separately.
        QTest::newRow("alpha prefix dropped") << R"("#801A2B3C")" << "#1A2B3C";
        QTest::newRow("no hash") << R"("  ff0000 ")" << "#FF0000";
        QTest::newRow("five characters") << R"("#12345")" << "#6F6F6F";
        QTest::newRow("not hexadecimal") << R"("#GGHHII")" << "#6F6F6F";
        // The text has the right length of six, and a general number parser would accept the minus
        // sign. Each character therefore has to be a hexadecimal digit.
        QTest::newRow("signed hex rejected") << R"("-12345")" << "#6F6F6F";
        QTest::newRow("two hashes") << R"("##123456")" << "#6F6F6F";
        QTest::newRow("null") << "null" << "#6F6F6F";
        QTest::newRow("empty") << R"("")" << "#6F6F6F";
        // A JSON number is taken by its written digits, not by its value, which would be 01E240 in
        // hexadecimal.
        QTest::newRow("number as digits") << "123456" << "#123456";
        QTest::newRow("object") << R"({"r":1})" << "#6F6F6F";
    }

    void parseColor()
    {
        QFETCH(QString, input);
        const WatermarkPolicy p = policyOf(parseWatermarkColor(Json::parse(input.toStdString())));
        QTEST(p.colorName(), "expected");
    }

    void copyWithChangesReplacesOnlyItsField()
    {
        const QDateTime published(QDate(2026, 5, 20), QTime(8, 7));
        // The colour is one that no case changes, so a copy that lost it and fell back to a
        // default would fail the comparison.
        const WatermarkPolicy base = policyOf(0x123456);
        using Fields = WatermarkPolicy::Fields;
        // Pairs a with-method with the same change made directly on the fields. The name appears
        // in the failure message, since a loop has no data row to identify the case.
        struct Case
        {
            const char *name;
            std::function<WatermarkPolicy(const WatermarkPolicy &)> apply;
            std::function<void(Fields &)> expect;
        };
        // Each new value has to differ from the one in base, or the second check below would fail.
        // A newly added with-method needs its own entry here.
        const std::vector<Case> cases = {
            {"scope", [](auto &p) { return p.withScope(PlaybackPolicyScope::school); },
             [](Fields &f) { f.scope = PlaybackPolicyScope::school; }},
            {"publishedAt", [&](auto &p) { return p.withPublishedAt(published); },
             [&](Fields &f) { f.publishedAt = published; }},
            {"enabled", [](auto &p) { return p.withEnabled(false); }, [](Fields &f) { f.enabled = false; }},
            {"badge", [](auto &p) { return p.withShowBadge(false); }, [](Fields &f) { f.showBadge = false; }},
            {"phone", [](auto &p) { return p.withShowPhone(false); }, [](Fields &f) { f.showPhone = false; }},
            {"device", [](auto &p) { return p.withShowDevice(false); }, [](Fields &f) { f.showDevice = false; }},
            {"time", [](auto &p) { return p.withShowTime(false); }, [](Fields &f) { f.showTime = false; }},
            {"opacity", [](auto &p) { return p.withOpacity(0.5); }, [](Fields &f) { f.opacity = 0.5; }},
            {"density", [](auto &p) { return p.withDensity(3); }, [](Fields &f) { f.density = 3; }},
            {"seek step", [](auto &p) { return p.withSeekStepSeconds(5); }, [](Fields &f) { f.seekStepSeconds = 5; }},
            {"long press", [](auto &p) { return p.withLongPressRate(3.0); }, [](Fields &f) { f.longPressRate = 3.0; }},
        };
        for (const Case &c : cases) {
            Fields expected = base.fields();
            c.expect(expected);
            const WatermarkPolicy changed = c.apply(base);
            // Compares the complete set of fields, so a method that changes a second field by
            // mistake is caught too.
            QVERIFY2(changed.fields() == expected, c.name);
            // Catches an equality operator that leaves out the field just changed, which comparing
            // the fields alone would not show.
            QVERIFY2(!(changed == base), c.name);
        }
        // Clearing the publication time again.
        QVERIFY(!base.withPublishedAt(published).withPublishedAt(std::nullopt).publishedAt());
    }

    void drawingValues_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<double>("opacity");
        // Column types are matched exactly when a row is filled, so the colour literals need their
        // u suffix and the opacities must be written as doubles.
        QTest::addColumn<uint>("color");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("columns");
        // Both colours are written as alpha, red, green, blue. The text keeps the policy's colour,
        // while the shadow is black or white, whichever contrasts with it.
        QTest::addColumn<QString>("textColor");
        QTest::addColumn<QString>("shadowColor");
        // 0.12 → alpha 31; shadow 0.12 × 0.28 → 9. Grey is dark: white shadow.
        QTest::newRow("light grey default") << 1 << 0.12 << 0x6F6F6Fu << 8 << 2 << "#1F6F6F6F" << "#09FFFFFF";
        // 0.72 × 255 = 183.6 rounds to 184, which is B8. The shadow has 0.28 of that opacity:
        // 0.2016 × 255 = 51.4 gives 51, which is 33.
        QTest::newRow("medium") << 2 << 0.72 << 0x000000u << 12 << 3 << "#B8000000" << "#33FFFFFF";
        // White is light: black shadow. Opacity above range is drawn at 0.72.
        QTest::newRow("strong, light colour") << 3 << 0.9 << 0xFFFFFFu << 18 << 3 << "#B8FFFFFF" << "#33000000";
        // Yellow: luminance ≈ 0.93.
        QTest::newRow("yellow") << 2 << 0.01 << 0xFFFF00u << 12 << 3 << "#03FFFF00" << "#01000000";
        // Mid grey #BCBCBC has luminance ≈ 0.50; #BBBBBB just below.
        QTest::newRow("luminance 0.5 boundary above") << 1 << 0.5 << 0xBCBCBCu << 8 << 2 << "#80BCBCBC" << "#24000000";
        // The two greys differ by one step and still get opposite shadows. Without gamma
        // correction both would come out near 0.74, so the rows also prove that the channels are
        // made linear first. The alpha of 0.5 × 255 = 127.5 rounds up to 128, which is 80.
        QTest::newRow("luminance just below") << 1 << 0.5 << 0xBBBBBBu << 8 << 2 << "#80BBBBBB" << "#24FFFFFF";
        // Opacities no parsed policy holds, drawn at the lowest opacity 0.01 all the same.
        QTest::newRow("opacity zero") << 1 << 0.0 << 0x6F6F6Fu << 8 << 2 << "#036F6F6F" << "#01FFFFFF";
        QTest::newRow("opacity negative") << 1 << -1.0 << 0x6F6F6Fu << 8 << 2 << "#036F6F6F" << "#01FFFFFF";
        // NaN passes through an ordinary clamp unchanged, because both of its comparisons are
        // false, so the drawing code has to handle it separately. The result is the lower limit,
        // not the default 0.12 that the parser gives.
        QTest::newRow("opacity NaN") << 1 << qQNaN() << 0x6F6F6Fu << 8 << 2 << "#036F6F6F" << "#01FFFFFF";
    }

    void drawingValues()
    {
        QFETCH(int, density);
        QFETCH(double, opacity);
        QFETCH(uint, color);
        const WatermarkPolicy p = policyOf(color, opacity, density);
        QTEST(p.tileCount(), "tiles");
        QTEST(p.columnCount(), "columns");
        QTEST(p.textColor(), "textColor");
        QTEST(p.shadowColor(), "shadowColor");
    }

    void holderTakesBootstrapObjectsOnly()
    {
        PolicyHolder holder;
        QSignalSpy changed(&holder, &PolicyHolder::changed);
        // Neither a null nor a text replaces the policy or emits the signal. The built-in default
        // stays in force.
        holder.applyBootstrap(Json());
        holder.applyBootstrap(json(R"("dense")"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(holder.policy().id(), QString("WM-2027-COMM-01"));

        holder.applyBootstrap(json(R"({"id":"WM-A","density":"strong"})"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(holder.policy().id(), QString("WM-A"));
        QCOMPARE(holder.policy().density(), 3);

        // A later bootstrap without a policy keeps the one in place.
        holder.applyBootstrap(json("[]"));
        QCOMPARE(holder.policy().id(), QString("WM-A"));

        holder.replace(holder.policy().withEnabled(false));
        // The count goes from 1 to 2 with replace(), which also shows that the array above emitted
        // nothing.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!holder.policy().enabled());
    }

    void composeText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("device");
        // Three digits here, not the four of flagsOf(): the badge is left out and stays on in
        // these rows.
        QTest::addColumn<QString>("flags"); // phone, device, time
        QTest::addColumn<QString>("expected");
        // Of the device code only the last six characters are shown, and the full phone number is
        // preferred to the masked one.
        QTest::newRow("everything") << "李同学" << "13800138000" << "138****8000" << "DV0123456789ABCDEF" << "111"
                                    << "李同学 13800138000 ABCDEF 05-20 08:07";
        QTest::newRow("masked phone when no phone") << "李同学" << "" << "138****8000" << "A7K3" << "110"
                                                    << "李同学 138****8000 A7K3";
        // A code of exactly six characters is kept whole, as is the shorter one in the row above.
        // The phone is known but its flag is off, so it is left out.
        QTest::newRow("six characters whole") << "王" << "13800138000" << "" << "ABC123" << "010" << "王 ABC123";
        QTest::newRow("name only") << "王" << "13800138000" << "" << "ABC123" << "000" << "王";
        // Empty parts are dropped together with their separator, so no spaces stand before the
        // time.
        QTest::newRow("nothing known") << "" << "" << "" << "" << "111" << "05-20 08:07";
    }

    void composeText()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, masked);
        QFETCH(QString, device);
        QFETCH(QString, flags);
        const WatermarkPolicy policy = WatermarkPolicy()
                                           .withShowPhone(flags[0] == '1')
                                           .withShowDevice(flags[1] == '1')
                                           .withShowTime(flags[2] == '1');
        // The 59 seconds are there to show that the time is cut to the minute: 08:07 is expected,
        // not 08:08.
        const QDateTime at(QDate(2026, 5, 20), QTime(8, 7, 59));
        QTEST(WatermarkTextSource::compose({name, phone, masked, device}, policy, at), "expected");
    }
};

QTEST_GUILESS_MAIN(WatermarkPolicyTest)
#include "tst_watermark_policy.moc"
