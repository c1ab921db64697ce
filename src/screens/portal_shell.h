#pragma once

#include "backend/portal_role.h"
#include "catalogue/catalogue_store.h"
#include "screens/portal_section_list.h"
#include "screens/refresh_command.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The signed-in portal's frame: which sections the account's role gets, which one is shown,
// and the refresh commands of the course and material lists. The sections' content binds to the
// process-wide holders directly; the shell keeps nothing else.
class PortalShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PortalRoles::PortalRole role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(CatalogueStore *catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged)
    Q_PROPERTY(PortalSectionList *sections READ sections CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(RefreshCommand *courseRefresh READ courseRefresh CONSTANT)
    Q_PROPERTY(RefreshCommand *materialRefresh READ materialRefresh CONSTANT)
public:
    explicit PortalShell(QObject *parent = nullptr);

    PortalRole role() const { return m_role; }
    void setRole(PortalRole role);
    PortalSectionList *sections() { return &m_sections; }
    int selectedIndex() const { return m_selectedIndex; }
    CatalogueStore *catalogue() const { return m_catalogue; }
    void setCatalogue(CatalogueStore *catalogue);
    // The refresh buttons: refresh, then report on the message bar.
    RefreshCommand *courseRefresh() { return &m_courseRefresh; }
    RefreshCommand *materialRefresh() { return &m_materialRefresh; }

    // Shows section `index`; the student's courses and materials sections also start a
    // silent refresh of their list.
    Q_INVOKABLE void select(int index);

signals:
    void roleChanged();
    void selectedIndexChanged();
    void catalogueChanged();

private:
    PortalRole m_role = PortalRole::student;
    PortalSectionList m_sections{this};
    int m_selectedIndex = 0;
    QPointer<CatalogueStore> m_catalogue;
    RefreshCommand m_courseRefresh;
    RefreshCommand m_materialRefresh;
};
