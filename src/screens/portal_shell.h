#pragma once

#include "backend/portal_role.h"
#include "catalogue/catalogue_store.h"
#include "screens/portal_section_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The signed-in portal's frame: which sections the account's role gets, which one is shown,
// and the two refresh commands with their busy flags. The sections' content binds to the
// process-wide holders directly; the shell keeps nothing else.
class PortalShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PortalRoles::PortalRole role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(CatalogueStore *catalogue MEMBER m_catalogue NOTIFY dependenciesChanged)
    Q_PROPERTY(PortalSectionList *sections READ sections CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool coursesRefreshing READ coursesRefreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool materialsRefreshing READ materialsRefreshing NOTIFY refreshingChanged)
public:
    using QObject::QObject;

    PortalRole role() const { return m_role; }
    void setRole(PortalRole role);
    PortalSectionList *sections() { return &m_sections; }
    int selectedIndex() const { return m_selectedIndex; }
    bool coursesRefreshing() const { return m_coursesRefreshing; }
    bool materialsRefreshing() const { return m_materialsRefreshing; }

    // Shows section `index`; the student's courses and materials sections also start a
    // silent refresh of their list.
    Q_INVOKABLE void select(int index);

    // The refresh buttons: refresh, then report on the message bar. A press while the same
    // refresh runs does nothing; the button is busy until the refresh ends.
    QCoro::Task<> refreshCourses();
    QCoro::Task<> refreshMaterials();

public slots:
    void requestCourseRefresh();
    void requestMaterialRefresh();

signals:
    void roleChanged();
    void selectedIndexChanged();
    void refreshingChanged();
    void dependenciesChanged();

private:
    enum class List { courses, materials };
    QCoro::Task<> refresh(List list);
    PortalRole m_role = PortalRole::student;
    PortalSectionList m_sections{this};
    int m_selectedIndex = 0;
    bool m_coursesRefreshing = false;
    bool m_materialsRefreshing = false;
    QPointer<CatalogueStore> m_catalogue;
};
