#include "screens/portal_shell.h"

#include "backend/portal_role.h"
#include "catalogue/catalogue_store.h"

#include <QVariantMap>

namespace {

struct Section
{
    const char *key;
    const char *label;
    const char16_t *glyph; // Material Icons code point
    const char *page = "";  // an owner section's console page, a key of the console samples
};

// Roles compare by rank: anything above the school owner gets the administrator's row.
QList<Section> sectionsFor(int role)
{
    if (role >= int(PortalRole::superAdmin))
        return {{"hub", "中枢", u"\ue871", "hub"},
                {"schools", "院校", u"\ue80c", "schools"},
                {"adminCourses", "课程", u"\ue865", "courses"},
                {"orders", "订单", u"\ue8b0", "orders"},
                {"adminSecurity", "安全", u"\ue32a", "security"}};
    if (role >= int(PortalRole::schoolOwner))
        return {{"overview", "总览", u"\ue871", "overview"},
                {"students", "学员", u"\ue7ef", "students"},
                {"ownerCourses", "课程", u"\ue865", "courses"},
                {"ownerLive", "直播", u"\ue639", "live"},
                {"ownerSecurity", "安全", u"\ue32a", "security"}};
    return {{"learn", "学习", u"\ue80c"},
            {"courses", "课程", u"\ue865"},
            {"live", "直播", u"\ue639"},
            {"materials", "资料", u"\ue873"},
            {"account", "我的", u"\ue7fd"}};
}

} // namespace

void PortalShell::setRole(int role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit sectionsChanged();
}

QVariantList PortalShell::sections() const
{
    QVariantList items;
    for (const Section &section : sectionsFor(m_role)) {
        items.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(section.key)},
                                 {QStringLiteral("label"), QString::fromUtf8(section.label)},
                                 {QStringLiteral("glyph"), QString::fromUtf16(section.glyph)},
                                 {QStringLiteral("page"), QString::fromLatin1(section.page)}});
    }
    return items;
}

void PortalShell::select(int index)
{
    if (index < 0 || index >= sectionsFor(m_role).size())
        return;
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        emit selectedIndexChanged();
    }
    if (!isStudent() || !m_catalogue)
        return;
    if (index == studentCoursesIndex)
        m_catalogue->startCourseRefresh();
    else if (index == studentMaterialsIndex)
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
