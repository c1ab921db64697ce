#include "ui/window_probe.h"

#include <QDir>
#include <QtTest>

namespace {

void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &found)
{
    if (!item)
        return;
    if (item->objectName() == objectName)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, objectName, found);
}

} // namespace

QList<QQuickItem *> WindowProbe::findAll(const QQuickWindow *window, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (window)
        collect(window->contentItem(), objectName, found);
    return found;
}

QQuickItem *WindowProbe::find(const QQuickWindow *window, const QString &objectName)
{
    return findAll(window, objectName).value(0);
}

void WindowProbe::click(QQuickWindow *window, const QQuickItem *item)
{
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

void WindowProbe::screenshot(QQuickWindow *window, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("VELTRANO_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    window->grabWindow().save(dir + QLatin1Char('/') + fileName + QStringLiteral(".png"));
}
