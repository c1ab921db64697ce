/*
 * Pins down the numbers and texts behind the consoles: tile breakpoints and font sizes, the course
 * form's choices and publishing, and the edits of a watermark policy. Most tests come in pairs,
 * where the _data slot fills a table and Qt Test runs the slot of the same name once per row,
 * fetching the columns by name. Each run builds its own objects, so no state passes between rows.
 * The policy test wires several objects together: an edit goes from the editor through AppServices
 * into the PolicyHolder, whose signal is counted.
 */
#include "catalogue/policy_holder.h"
#include "core/message_bar.h"
#include "screens/app_services.h"
#include "screens/course_operations.h"
#include "screens/stat_tile_layout.h"
#include "screens/watermark_policy_editor.h"
#include "support/fake_clock.h"

#include <QtTest>

// The owner consoles' rules without QML: the stat tile layout, the course form and the
// watermark policy editor's limits and labels.
class OwnerConsolesTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both sides of each breakpoint: 419 and 420 for one or two columns, 619 and
    // 620 for compact or full tiles, 899 and 900 for two or four columns. Neighbouring tiles have
    // a gap of 12, so 420 gives (420 - 12) / 2 = 204 and 900 gives (900 - 3 * 12) / 4 = 216.
    // Compact changes only the height with a note, 126 against 136.
    void statTilesFollowTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<int>("heightWithoutNote");
        QTest::addColumn<int>("heightWithNote");
        QTest::newRow("419: one column") << 419.0 << 1 << false << 419.0 << 78 << 96;
        QTest::newRow("420: two compact") << 420.0 << 2 << true << 204.0 << 96 << 126;
        QTest::newRow("619: two compact") << 619.0 << 2 << true << 303.5 << 96 << 126;
        QTest::newRow("620: two") << 620.0 << 2 << false << 304.0 << 96 << 136;
        QTest::newRow("899: two") << 899.0 << 2 << false << 443.5 << 96 << 136;
        QTest::newRow("900: four") << 900.0 << 4 << false << 216.0 << 96 << 136;
        QTest::newRow("nothing") << 0.0 << 1 << false << 0.0 << 78 << 96;
    }
    void statTilesFollowTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(bool, compact);
        QFETCH(double, tileWidth);
        QFETCH(int, heightWithoutNote);
        QFETCH(int, heightWithNote);
        StatTileLayout layout;
        QSignalSpy changed(&layout, &StatTileLayout::changed);
        layout.setAvailableWidth(width);
        QCOMPARE(layout.columns(), columns);
        QCOMPARE(layout.compact(), compact);
        QCOMPARE(layout.tileWidth(), tileWidth);
        QCOMPARE(layout.minimumHeightFor(false), heightWithoutNote);
        QCOMPARE(layout.minimumHeightFor(true), heightWithNote);
        // A width of 0 leaves the layout as it started and sends no signal; any other row sends
        // exactly one, even where columns, compact and tile width change together.
        QCOMPARE(changed.size(), width == 0 ? 0 : 1);
    }

    // The size drops at 9, 14 and 18 characters, and the compact size stays 2 below the normal
    // one: 13 characters give 24 and 22, while 14 give 20 and 18.
    void statValuesShrinkWithTheirLength_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("compactSize");
        QTest::newRow("empty: 待同步") << "" << "待同步" << 27 << 25;
        QTest::newRow("8 characters") << "12345678" << "12345678" << 27 << 25;
        QTest::newRow("9 characters") << "123456789" << "123456789" << 24 << 22;
        QTest::newRow("13 characters") << "一二三四五六七八九十一二三" << "一二三四五六七八九十一二三" << 24 << 22;
        QTest::newRow("14 characters") << "12345678901234" << "12345678901234" << 20 << 18;
        QTest::newRow("17 characters") << "12345678901234567" << "12345678901234567" << 20 << 18;
        QTest::newRow("18 characters") << "123456789012345678" << "123456789012345678" << 18 << 16;
        // Eight characters, one of them outside the basic plane: still under 9.
        QTest::newRow("surrogate pair") << QString::fromUtf8("1234567😀") << QString::fromUtf8("1234567😀") << 27 << 25;
    }
    void statValuesShrinkWithTheirLength()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(int, size);
        QFETCH(int, compactSize);
        QCOMPARE(StatTileLayout::shownValue(value), shown);
        // The surrogate pair row would fail if the length came from QString::size(), which counts
        // UTF-16 units: 7 + 2 = 9 would give 24 instead of 27.
        QCOMPARE(StatTileLayout::valueFontSize(value, false), size);
        QCOMPARE(StatTileLayout::valueFontSize(value, true), compactSize);
    }

    // The scope text joins the school's name and its first class with a middle dot. The classes
    // column keeps the order of the list, so its first entry is the class named in the scope.
    void choosingASchoolSelectsItsFirstClass_data()
    {
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("classes");
        QTest::newRow("华东电网就业营") << "hd-grid" << "hd-a" << "华东电网就业营 · 电网就业冲刺一班"
                                 << QStringList{"电网就业冲刺一班"};
        QTest::newRow("复试表达集训组") << "fs-elite" << "fs-a" << "复试表达集训组 · 复试表达小班"
                                 << QStringList{"复试表达小班"};
        QTest::newRow("back to 深圳") << "sz-comm" << "sz-a" << "深圳通信电子学院 · 27考研通信电子全程班"
                                 << QStringList{"27考研通信电子全程班", "27考研通信电子B班"};
        // An id that matches no school falls back to the first school and its first class.
        QTest::newRow("unknown school") << "nowhere" << "sz-a" << "深圳通信电子学院 · 27考研通信电子全程班"
                                        << QStringList{"27考研通信电子全程班", "27考研通信电子B班"};
    }
    void choosingASchoolSelectsItsFirstClass()
    {
        QFETCH(QString, schoolId);
        QFETCH(QString, classId);
        QFETCH(QString, scope);
        QFETCH(QStringList, classes);
        CourseOperations ops;
        // Starting from sz-b makes the reset visible: going back to sz-comm must select sz-a
        // again, not keep the class chosen before.
        ops.chooseClass("sz-b");
        ops.chooseSchool(schoolId);
        QCOMPARE(ops.classId(), classId);
        QCOMPARE(ops.scopeText(), scope);
        QStringList names;
        for (const QVariant &klass : ops.classes())
            names.append(klass.toMap().value("name").toString());
        QCOMPARE(names, classes);
        QCOMPARE(ops.classIndex(), 0);
    }

    // An id without a match must not leave the form without a class. The fallback has to reach the
    // published row as well as the scope text, so both are compared.
    void anUnknownClassFallsBackToTheFirstClass()
    {
        CourseOperations ops;
        ops.chooseClass("nowhere");
        QCOMPARE(ops.scopeText(), QString("深圳通信电子学院 · 27考研通信电子全程班"));
        ops.publish();
        QCOMPARE(ops.rows().first().className, QString("27考研通信电子全程班"));
    }

    // Name and teacher are trimmed. A blank teacher is replaced by 远航哥, while a blank name stops
    // publishing, so the expected teacher of that row is left empty and not compared.
    void publishingAddsARowAtTheTop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("shownTeacher");
        QTest::newRow("the form as it starts") << "信号与系统强化直播课" << "远航哥" << true << "远航哥";
        QTest::newRow("blank teacher") << " 数字电路串讲 " << "  " << true << "远航哥";
        QTest::newRow("own teacher, trimmed") << "数字电路串讲" << " 王老师 " << true << "王老师";
        QTest::newRow("blank name") << " \t " << "王老师" << false << "";
    }
    void publishingAddsARowAtTheTop()
    {
        QFETCH(QString, name);
        QFETCH(QString, teacher);
        QFETCH(bool, added);
        QFETCH(QString, shownTeacher);
        CourseOperations ops;
        QCOMPARE(ops.rows().size(), 3);
        ops.setCourseName(name);
        ops.setTeacher(teacher);
        ops.setTimeText(" 2026-06-01 19:30 ");
        ops.chooseSchool("hd-grid");
        ops.chooseKind("recording");
        // Made after the setters, so that only the signal sent by publish() is counted.
        QSignalSpy changed(&ops, &CourseOperations::coursesChanged);
        ops.publish();
        QCOMPARE(ops.rows().size(), added ? 4 : 3);
        QCOMPARE(changed.size(), added ? 1 : 0);
        // Without a new row, the first one is still a row the form started with and has nothing to
        // do with the values set here.
        if (!added)
            return;
        const ConsoleSamples::CourseRow &row = ops.rows().first();
        QCOMPARE(row.title, name.trimmed());
        QCOMPARE(row.teacher, shownTeacher);
        QCOMPARE(row.timeText, QString("2026-06-01 19:30"));
        QCOMPARE(row.schoolName, QString("华东电网就业营"));
        QCOMPARE(row.className, QString("电网就业冲刺一班"));
        QCOMPARE(row.kind, CourseContentKind::recording);
        QCOMPARE(row.count, 0);
        QCOMPARE(row.status, QString("已发布"));
        const QVariantMap shown = ops.courses().first().toMap();
        QCOMPARE(shown.value("line").toString(),
                 QString("华东电网就业营 · 电网就业冲刺一班 · %1 · 2026-06-01 19:30").arg(shownTeacher));
        QCOMPARE(shown.value("kindLabel").toString(), QString("录播"));
    }

    // Seek moves by 5 within 5 to 60, and the rate by 0.25 within 1.25 to 3.0. A step past a limit
    // is cut to it, not refused: 58 + 5 = 63 becomes 60, and 2.9 + 0.25 = 3.15 becomes 3.0.
    void steppersStayWithinTheirLimits_data()
    {
        QTest::addColumn<int>("seek");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("seekAfter");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("rateAfter");
        QTest::newRow("top plus") << 60 << 1 << 60 << 3.0 << 3.0;
        QTest::newRow("bottom minus") << 5 << -1 << 5 << 1.25 << 1.25;
        QTest::newRow("middle plus") << 15 << 1 << 20 << 2.0 << 2.25;
        QTest::newRow("middle minus") << 15 << -1 << 10 << 2.0 << 1.75;
        QTest::newRow("near the top") << 58 << 1 << 60 << 2.9 << 3.0;
    }
    void steppersStayWithinTheirLimits()
    {
        QFETCH(int, seek);
        QFETCH(int, direction);
        QFETCH(int, seekAfter);
        QFETCH(double, rate);
        QFETCH(double, rateAfter);
        QCOMPARE(WatermarkPolicyEditor::steppedSeek(seek, direction), seekAfter);
        QCOMPARE(WatermarkPolicyEditor::steppedRate(rate, direction), rateAfter);
    }

    // A stored opacity may lie above the slider's top of 0.35: 0.5 keeps its own label of 50%
    // while the slider stands at 0.35 and reads 35%. Lower values pass unchanged. A decimal
    // appears only when needed, as in 12.5% against 12%.
    void opacityLabelAndSlider_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("slider");
        QTest::addColumn<QString>("sliderLabel");
        QTest::newRow("bootstrap 0.5") << 0.5 << "透明度 50%" << 0.35 << "35%";
        QTest::newRow("default 0.12") << 0.12 << "透明度 12%" << 0.12 << "12%";
        QTest::newRow("half per cent") << 0.125 << "透明度 12.5%" << 0.125 << "12.5%";
        QTest::newRow("lowest") << 0.01 << "透明度 1%" << 0.01 << "1%";
        QTest::newRow("highest stored") << 0.72 << "透明度 72%" << 0.35 << "35%";
    }
    void opacityLabelAndSlider()
    {
        QFETCH(double, opacity);
        QFETCH(QString, label);
        QFETCH(double, slider);
        QFETCH(QString, sliderLabel);
        QCOMPARE(WatermarkPolicyEditor::opacityLabelFor(opacity), label);
        QCOMPARE(WatermarkPolicyEditor::sliderValueFor(opacity), slider);
        QCOMPARE(WatermarkPolicyEditor::sliderLabelFor(slider), sliderLabel);
    }

    // Each setter or step hands the holder a new policy at once, without waiting for publish(),
    // which adds the time and the message.
    void everyEditReplacesTheCurrentPolicy()
    {
        PolicyHolder holder;
        MessageBar messages;
        // Built from local time, so that the expected 05-20 20:00 holds in whatever time zone the
        // test runs.
        FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(20, 0)).toMSecsSinceEpoch());
        AppServices services;
        services.policyHolder = &holder;
        services.messageBar = &messages;
        services.clock = &clock;
        WatermarkPolicyEditor editor;
        editor.setServices(&services);
        QSignalSpy replaced(&holder, &PolicyHolder::changed);

        QCOMPARE(editor.publishedText(), QString("待发布"));
        QCOMPARE(editor.scopeChip(), QString("班级策略"));
        QCOMPARE(editor.colorName(), QString("#6F6F6F"));
        editor.setScopeIndex(0);
        editor.setDensity(3);
        editor.setOpacity(0.2013); // snaps to the slider's 0.005 steps
        editor.setShowPhone(false);
        editor.setWatermarkEnabled(false);
        editor.stepSeek(1);
        editor.stepLongPressRate(-1);
        QCOMPARE(replaced.size(), 7);
        const WatermarkPolicy policy = holder.policy();
        QCOMPARE(policy.scope(), PlaybackPolicyScope::global);
        QCOMPARE(policy.density(), 3);
        // 0.2013 / 0.005 = 40.26, which rounds to 40 steps, and 40 * 0.005 = 0.2.
        QCOMPARE(policy.opacity(), 0.2);
        QVERIFY(!policy.showPhone());
        QVERIFY(!policy.enabled());
        QCOMPARE(policy.seekStepSeconds(), 20);
        QCOMPARE(policy.longPressRate(), 1.75);
        QCOMPARE(policy.id(), QString("WM-2027-COMM-01"));
        QCOMPARE(editor.scopeChip(), QString("全局策略"));
        QCOMPARE(editor.seekStepText(), QString("20s"));
        // The text has one decimal, so 1.75 reads 1.8x while the policy keeps the exact rate.
        QCOMPARE(editor.longPressRateText(), QString("1.8x"));

        editor.publish();
        QCOMPARE(holder.policy().publishedAt()->toMSecsSinceEpoch(), clock.nowMs());
        QCOMPARE(editor.publishedText(), QString("05-20 20:00"));
        QCOMPARE(messages.text(), QString("水印策略已发布到播放端"));
    }
};

QTEST_GUILESS_MAIN(OwnerConsolesTest)
#include "tst_owner_consoles.moc"
