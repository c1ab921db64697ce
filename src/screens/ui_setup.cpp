#include "screens/ui_setup.h"

#include "screens/accessible_items.h"

#include <QFont>
#include <QQuickStyle>
#include <utility>

void prepareUi()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    QQuickStyle::setStyle(QStringLiteral("Material"));
    installAccessibleItems();
    // The app's type face is not shipped with Linux desktops; map it to the installed CJK
    // family so Chinese text renders in one consistent face.
    QFont::insertSubstitutions(QStringLiteral("PingFang SC"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei")});
}
