#pragma once

#include "backend/portal_role.h"
#include "screens/row_list_model.h"

#include <QtQml/qqmlregistration.h>

// The portal's sections for a role, in display order, as rows of key (the page to show),
// label, glyph and page (an owner section's console page, a key of the console samples; ""
// for a student's).
class PortalSectionList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of PortalShell")
public:
    explicit PortalSectionList(QObject *parent = nullptr);

    void show(PortalRole role);
    // The key of section `index`; "" outside the list.
    QString keyAt(int index) const;
};
