/*
 * Ties role, sections and catalogue together. The role picks the section rows, a selection is
 * resolved through them to a key, and the key decides whether a list is refreshed.
 */
#include "screens/portal_shell.h"

#include "catalogue/catalogue_store.h"

PortalShell::PortalShell(QObject *parent)
    : QObject(parent),
      m_courseRefresh(QStringLiteral("刷新课程"), &CatalogueStore::refreshCoursesAndReport, this),
      m_materialRefresh(QStringLiteral("刷新资料"), &CatalogueStore::refreshMaterialsAndReport, this)
{
}

void PortalShell::setCatalogue(CatalogueStore *catalogue)
{
    if (catalogue == m_catalogue)
        return;
    // Both commands must follow the same catalogue as the shell; null is passed on as well.
    m_catalogue = catalogue;
    m_courseRefresh.setCatalogue(catalogue);
    m_materialRefresh.setCatalogue(catalogue);
    emit catalogueChanged();
}

void PortalShell::setRole(PortalRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    m_sections.show(role);
    emit roleChanged();
}

void PortalShell::select(int index)
{
    const QString key = m_sections.keyAt(index);
    if (key.isEmpty())
        return;
    // Selecting the shown section again emits nothing but still refreshes below.
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        emit selectedIndexChanged();
    }
    if (!m_catalogue)
        return;
    // The owners' course sections have keys of their own, so they start no refresh here.
    if (key == QLatin1String("courses"))
        m_catalogue->startCourseRefresh();
    else if (key == QLatin1String("materials"))
        m_catalogue->startMaterialRefresh();
}
