#include "ui/component_host.h"

#include "screens/ui_setup.h"

#include <QDir>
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
    m_rootObject.reset(component.createWithInitialProperties(properties));
    if (!m_rootObject) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    root = qobject_cast<QQuickItem *>(m_rootObject.get());
    if (!root)
        return nullptr;
    window.resize(size);
    root->setParentItem(window.contentItem());
    root->setSize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    return root;
}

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

QQuickItem *ComponentHost::find(const QString &objectName) const
{
    const QList<QQuickItem *> found = findAll(objectName);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem *> ComponentHost::findAll(const QString &objectName) const
{
    QList<QQuickItem *> found;
    collect(window.contentItem(), objectName, found);
    return found;
}

void ComponentHost::screenshot(const QString &name)
{
    const QString dir = qEnvironmentVariable("VELTRANO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window.grabWindow().save(QStringLiteral("%1/%2@%3x.png")
                                 .arg(dir, name)
                                 .arg(window.effectiveDevicePixelRatio()));
}
