#include "screens/portal_shell.h"

#include "catalogue/catalogue_store.h"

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
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        emit selectedIndexChanged();
    }
    if (!m_catalogue)
        return;
    if (key == QLatin1String("courses"))
        m_catalogue->startCourseRefresh();
    else if (key == QLatin1String("materials"))
        m_catalogue->startMaterialRefresh();
}

void PortalShell::requestCourseRefresh()
{
    QCoro::connect(refreshCourses(), this, [] {});
}

void PortalShell::requestMaterialRefresh()
{
    QCoro::connect(refreshMaterials(), this, [] {});
}

QCoro::Task<> PortalShell::refreshCourses()
{
    return refresh(List::courses);
}

QCoro::Task<> PortalShell::refreshMaterials()
{
    return refresh(List::materials);
}

QCoro::Task<> PortalShell::refresh(List list)
{
    const bool courses = list == List::courses;
    bool &refreshing = courses ? m_coursesRefreshing : m_materialsRefreshing;
    CatalogueStore *catalogue = m_catalogue;
    if (refreshing || !catalogue)
        co_return;
    refreshing = true;
    emit refreshingChanged();

    QPointer<PortalShell> self(this);
    if (courses)
        co_await catalogue->refreshCoursesAndReport();
    else
        co_await catalogue->refreshMaterialsAndReport();
    if (!self)
        co_return;
    refreshing = false;
    emit refreshingChanged();
}
