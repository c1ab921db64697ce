/*
 * Puts two questions to a DialogService and checks how the dialog host draws them, first with a
 * detail text and then without. ask() returns a task whose result, the chosen button's text,
 * reaches a callback through QCoro::connect. The first question is answered by a click and the
 * second directly through choose(). The first must be settled before the second is asked, and the
 * test checks in between that the service is closed.
 */
#include "core/dialog_service.h"
#include "ui/component_host.h"
#include "ui/window_probe.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

const QByteArray hostQml = R"(
import QtQuick
import Veltrano.Ui
Item {
    id: host
    property QtObject service
    DialogHost { service: host.service }
}
)";

const QString longLink = QStringLiteral(
    "https://files.test/materials/M1/2027-comm-final.pdf?device=DV00000000000000AA&sig=0123456789abcdef0123456789abcdef&expires=1765800000");

} // namespace

class DialogHostTest : public QObject
{
    Q_OBJECT

private slots:
    void detailIsSelectableWrappingText()
    {
        DialogService dialogs;
        ComponentHost host;
        QVERIFY(host.load(hostQml, {{"service", QVariant::fromValue<QObject *>(&dialogs)}},
                          QSize(640, 480)));
        // Differs from both the button's text and an empty choice, so the wait below ends only
        // when the callback has delivered the button.
        QString answer = QStringLiteral("<none>");
        QCoro::connect(dialogs.ask({QStringLiteral("真题讲义"), QStringLiteral("资料安全链接已复制。"),
                                    {QStringLiteral("知道了")}, QStringLiteral("知道了"), longLink}),
                       &dialogs, [&answer](const QString &chosen) { answer = chosen; });

        QQuickItem *detail = nullptr;
        QTRY_VERIFY((detail = host.find(QStringLiteral("dialogDetail"))) && detail->isVisible());
        QCOMPARE(detail->property("text").toString(), longLink);
        QVERIFY(detail->property("readOnly").toBool());
        QVERIFY(detail->property("selectByMouse").toBool());
        QCOMPARE(detail->property("font").value<QFont>().pixelSize(), 12);
        const qreal lineHeight = detail->property("font").value<QFont>().pixelSize();
        // At a pixel size of 12 the text must be taller than 24, which a single line of it would
        // hardly reach.
        QVERIFY2(detail->height() > 2 * lineHeight, "a long address wraps over several lines");
        QVERIFY(detail->width() <= 420);

        // The button's object name is built from its text.
        WindowProbe::click(&host.window, host.find(QStringLiteral("dialogButton_知道了")));
        QTRY_COMPARE(answer, QStringLiteral("知道了"));
        QVERIFY(!dialogs.isOpen());

        // Without a detail the line is not shown.
        QCoro::connect(dialogs.ask({QStringLiteral("提示"), QStringLiteral("正文"), {QStringLiteral("好的")}, {}}),
                       &dialogs, [](const QString &) {});
        QTRY_VERIFY(host.find(QStringLiteral("dialogBody"))->isVisible());
        QVERIFY(!host.find(QStringLiteral("dialogDetail"))->isVisible());
        // Settles the second question, so that its task is not left waiting when the service goes
        // out of scope.
        dialogs.choose({});
    }
};

QTEST_MAIN(DialogHostTest)
#include "tst_dialog_host.moc"
