#pragma once

#include "screens/row_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CatalogueStore;

// The account's materials as rows of materialId, title and detailLine (kind, meta line and
// the device check note). Follows the catalogue in place.
class MaterialList : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogueStore *catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged REQUIRED)
public:
    explicit MaterialList(QObject *parent = nullptr);

    CatalogueStore *catalogue() const { return m_catalogue; }
    // Set once by the view; the list follows that catalogue from then on.
    void setCatalogue(CatalogueStore *catalogue);

signals:
    void catalogueChanged();

private:
    void refresh();

    QPointer<CatalogueStore> m_catalogue;
};
