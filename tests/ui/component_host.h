#pragma once

#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <memory>

// A plain window that shows one piece of QML written by the test, for components that are
// tested outside the application root. The QML may import Veltrano.Ui.
class ComponentHost
{
public:
    ComponentHost();
    ~ComponentHost();

    // Builds the root item from QML text, with initial properties, and shows it.
    QQuickItem *load(const QByteArray &qml, const QVariantMap &properties = {},
                     QSize size = QSize(640, 360));

    QQuickItem *find(const QString &objectName) const;
    QList<QQuickItem *> findAll(const QString &objectName) const;
    // Saves the window to $VELTRANO_SCREENSHOT_DIR/<name>@<ratio>x.png when that is set.
    void screenshot(const QString &name);

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;

private:
    std::unique_ptr<QObject> m_rootObject;
};
