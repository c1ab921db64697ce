/*
 * Mirrors the catalogue's materials into list rows. Setting the catalogue fills the list once, and
 * its change signal then rebuilds the rows.
 */
#include "screens/material_list.h"

#include "catalogue/catalogue_store.h"

MaterialList::MaterialList(QObject *parent)
    : RowListModel({"materialId", "title", "detailLine"}, parent)
{
}

void MaterialList::setCatalogue(CatalogueStore *catalogue)
{
    if (m_catalogue || !catalogue)
        return;
    m_catalogue = catalogue;
    connect(catalogue, &CatalogueStore::materialsChanged, this, &MaterialList::refresh);
    emit catalogueChanged();
    refresh();
}

void MaterialList::refresh()
{
    // The id goes in twice: as the row's key and as its first role, materialId.
    QList<Row> rows;
    for (const MaterialRecord &material : m_catalogue->materials())
        rows.append({material.materialId, {material.materialId, material.title, materialDetailLine(material)}});
    replaceRows(rows);
}
