#pragma once

#include <QList>
#include <QStringList>
#include <QQuickItem>
#include <QQuickWindow>

// Reading and driving a shown Qt Quick window the way a user would, for UI tests.
namespace WindowProbe {

// Items with the object name in the visible item tree, popups and the overlay layer
// included (items made by repeaters have a visual parent but no object parent).
QList<QQuickItem *> findAll(const QQuickWindow *window, const QString &objectName);
QQuickItem *find(const QQuickWindow *window, const QString &objectName);

// A left click in the middle of the item.
void click(QQuickWindow *window, const QQuickItem *item);

// Texts and text edits whose text holds markup ("<") and that would render it instead of
// showing it as written, described by object name (or class) and text. Empty when every
// such text shows literally.
QStringList markupRenderedAsStyle(const QQuickWindow *window);

// Saves the window to $VELTRANO_SCREENSHOT_DIR/<fileName>.png when that variable is set.
void screenshot(QQuickWindow *window, const QString &fileName);

} // namespace WindowProbe
