/*
 * Shows a piece of QML text in a window of its own. load() compiles the text, creates the root
 * item and places it in the window, where the find methods and screenshot() then look.
 */
#include "ui/component_host.h"

#include "screens/ui_setup.h"
#include "ui/window_probe.h"

#include <QQmlComponent>
#include <QtTest>

ComponentHost::ComponentHost()
{
    prepareUi();
    engine.addImportPath(QStringLiteral("qrc:/"));
}

ComponentHost::~ComponentHost()
{
    m_rootObject.reset();
}

QQuickItem *ComponentHost::load(const QByteArray &qml, const QVariantMap &properties, QSize size)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Host.qml")));
    // Creating from a component with errors crashes in Qt 6.4 instead of failing.
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // A second load() deletes the first root here, so item pointers found in it are no longer
    // valid.
    m_rootObject.reset(component.createWithInitialProperties(properties));
    if (!m_rootObject) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    root = qobject_cast<QQuickItem *>(m_rootObject.get());
    if (!root)
        return nullptr;
    window.resize(size);
    // This sets only the visual parent; m_rootObject still owns the item.
    root->setParentItem(window.contentItem());
    root->setSize(size);
    window.show();
    // A window that is not exposed gives only a warning, and the item is returned all the same.
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    return root;
}

QQuickItem *ComponentHost::find(const QString &objectName) const
{
    return WindowProbe::find(&window, objectName);
}

QList<QQuickItem *> ComponentHost::findAll(const QString &objectName) const
{
    return WindowProbe::findAll(&window, objectName);
}

void ComponentHost::screenshot(const QString &name)
{
    WindowProbe::screenshot(&window, QStringLiteral("%1@%2x").arg(name).arg(window.effectiveDevicePixelRatio()));
}
