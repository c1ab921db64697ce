/*
 * Searches, clicks and captures a Qt Quick window by walking its item tree from the content item
 * down. The lookups accept a null window and return nothing, and a screenshot is then skipped, but
 * a click needs both a window and an item. Nothing is cached, so each lookup sees the tree as it
 * is at that moment.
 */
#include "ui/window_probe.h"

#include <QDir>
#include <QtTest>

namespace {

// Depth first, with a parent ahead of its children; the search goes on below a match and does not
// skip hidden items.
void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &found)
{
    if (!item)
        return;
    if (item->objectName() == objectName)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, objectName, found);
}

void collectStyledMarkup(const QQuickItem *item, QStringList &found)
{
    if (!item)
        return;
    // Text, Label and TextEdit share the property names; PlainText is 0 in both enums.
    const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
    // isVisible() is also false when an ancestor is hidden, so texts on a hidden page are not
    // reported.
    if (isText && item->isVisible()) {
        const QString text = item->property("text").toString();
        // Goes by the format, not by whether the text parses as markup: "a < b" in a text with
        // automatic format is listed too.
        if (text.contains(QLatin1Char('<')) && item->property("textFormat").toInt() != 0) {
            const QString name = item->objectName().isEmpty()
                ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
            found.append(name + QStringLiteral(": ") + text);
        }
    }
    for (const QQuickItem *child : item->childItems())
        collectStyledMarkup(child, found);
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
    // value(0) gives null for an empty list; with duplicate names the first in tree order wins.
    return findAll(window, objectName).value(0);
}

QStringList WindowProbe::markupRenderedAsStyle(const QQuickWindow *window)
{
    QStringList found;
    if (window)
        collectStyledMarkup(window->contentItem(), found);
    return found;
}

void WindowProbe::click(QQuickWindow *window, const QQuickItem *item)
{
    // A click just before may have changed texts that layouts place: aim at the item where
    // the next frame shows it (layouts run before every frame), not where it stood before.
    QSignalSpy framed(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!framed.wait(2000))
        qWarning("no frame before the click");
    // Mapped only after the wait, to use the new layout: an unscaled 80x30 item at scene position
    // (100, 200) is clicked at (140, 215).
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

void WindowProbe::screenshot(QQuickWindow *window, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("VELTRANO_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    // Saving an image does not create missing directories.
    QDir().mkpath(dir);
    window->grabWindow().save(dir + QLatin1Char('/') + fileName + QStringLiteral(".png"));
}
