/*
 * Passes the text to Qt's clipboard, which needs a QGuiApplication.
 */
#include "app/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
