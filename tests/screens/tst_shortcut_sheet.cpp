#include "screens/shortcut_sheet.h"
#include "screens/study_fixture.h"
#include "support/model_cell.h"

#include <QtTest>

using study_fixture::Study;

namespace {

// The Qt keys a row of the sheet names ("← / →", "F / Esc", "空格", "R").
QList<int> keysOf(const QString &text)
{
    QList<int> keys;
    for (const QString &name : text.split(QStringLiteral(" / "))) {
        if (name == QStringLiteral("空格"))
            keys.append(Qt::Key_Space);
        else if (name == QStringLiteral("←"))
            keys.append(Qt::Key_Left);
        else if (name == QStringLiteral("→"))
            keys.append(Qt::Key_Right);
        else if (name == QStringLiteral("Esc"))
            keys.append(Qt::Key_Escape);
        else if (name == QStringLiteral("?"))
            keys.append(Qt::Key_Question);
        else if (name.size() == 1 && name.at(0).isLetter())
            keys.append(Qt::Key_A + (name.at(0).toUpper().unicode() - 'A'));
        else
            qWarning() << "unknown key name" << name;
    }
    return keys;
}

QSet<int> listedKeys(const ShortcutList &list, const QString &section)
{
    QSet<int> keys;
    for (int row = 0; row < list.count(); ++row) {
        if (modelCell(list, row, "section").toString() == section) {
            for (int key : keysOf(modelCell(list, row, "keys").toString()))
                keys.insert(key);
        }
    }
    return keys;
}

// Every key a layer takes, out of the keys a student could press.
QSet<int> handledKeys(PlayerControls &layer)
{
    QList<int> candidates{Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                          Qt::Key_Escape, Qt::Key_Question, Qt::Key_Return, Qt::Key_Tab};
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        candidates.append(key);
    QSet<int> handled;
    for (int key : std::as_const(candidates)) {
        if (layer.handleKey(key))
            handled.insert(key);
    }
    return handled;
}

} // namespace

class ShortcutSheetTest : public QObject
{
    Q_OBJECT

private slots:
    // The sheet lists exactly the keys each page takes: a key added to a page without its
    // row, or a row without its key, fails here. Esc on the study page is the page's own.
    void listsEveryKeyOfBothPages()
    {
        Study study;
        QVERIFY(study.ready());
        ShortcutSheet sheet(study.page.policy);
        sheet.open();
        const ShortcutList &list = *sheet.keys();

        QCOMPARE(listedKeys(list, QStringLiteral("全屏播放")), handledKeys(*study.controls->fullScreenLayer()));
        QCOMPARE(listedKeys(list, QStringLiteral("学习页")), handledKeys(*study.controls->stage()) + QSet<int>{Qt::Key_Escape});
    }

    // The arrow keys' row names the policy's step as it is when the sheet opens.
    void namesTheCurrentSeekStep()
    {
        PolicyHolder policy;
        ShortcutSheet sheet(policy);
        QSignalSpy opened(&sheet, &ShortcutSheet::openChanged);
        policy.replace(policy.policy().withSeekStepSeconds(10));
        sheet.open();
        QVERIFY(sheet.isOpen());
        QCOMPARE(modelCell(*sheet.keys(), 1, "action").toString(), QStringLiteral("后退 / 前进 10 秒"));
        sheet.close();
        policy.replace(policy.policy().withSeekStepSeconds(5));
        sheet.open();
        QCOMPARE(modelCell(*sheet.keys(), 1, "action").toString(), QStringLiteral("后退 / 前进 5 秒"));
        QCOMPARE(opened.size(), 3);
    }
};

QTEST_GUILESS_MAIN(ShortcutSheetTest)
#include "tst_shortcut_sheet.moc"
