#include "screens/accessible_items.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

// Qt Quick's own item interface with the enabled state added, and a password field's name.
class AccessibleItem final : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }

    // Qt Quick 6.4 hides the name of a field in password mode (as if it were the password):
    // such a field names itself through its `accessibleName` property.
    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleQuickItem::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        return item()->property("accessibleName").toString();
    }
};

void announceEnabledChange(QQuickItem *item)
{
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

// Answers where Qt Quick's own factory would, for the class name "QQuickItem" (more specific
// interfaces, such as Controls' page, still win on their own class name), and is asked
// before it since Qt Quick installs its factory when the library loads. Items that Qt Quick
// leaves out of the tree (no Accessible properties) stay out.
QAccessibleInterface *accessibleItemFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] { announceEnabledChange(item); });
    return new AccessibleItem(item);
}

} // namespace

void installAccessibleItems()
{
    QAccessible::installFactory(accessibleItemFactory);
}
