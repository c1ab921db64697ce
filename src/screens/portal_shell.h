#pragma once

#include "catalogue/catalogue_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The signed-in portal's frame: which sections the account's role gets, which one is shown,
// and the two refresh commands with their busy flags. The sections' content binds to the
// process-wide holders directly; the shell keeps nothing else.
class PortalShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The PortalRole's rank: student 0, schoolOwner 1, superAdmin 2.
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY sectionsChanged)
    Q_PROPERTY(CatalogueStore *catalogue MEMBER m_catalogue NOTIFY dependenciesChanged)
    // Maps of key (the section), label, glyph and page (an owner section's console page, a
    // key of the console samples; "" for a student's), in display order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool coursesRefreshing READ coursesRefreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool materialsRefreshing READ materialsRefreshing NOTIFY refreshingChanged)
public:
    // Index of the sections that refresh on selection, for the student role.
    static constexpr int studentCoursesIndex = 1;
    static constexpr int studentMaterialsIndex = 3;

    using QObject::QObject;

    int role() const { return m_role; }
    void setRole(int role);
    QVariantList sections() const;
    int selectedIndex() const { return m_selectedIndex; }
    bool coursesRefreshing() const { return m_coursesRefreshing; }
    bool materialsRefreshing() const { return m_materialsRefreshing; }

    // Shows section `index`; for a student, the courses and materials sections also start
    // a silent refresh of their list.
    Q_INVOKABLE void select(int index);

    // The refresh buttons: refresh, then report on the message bar. A press while the same
    // refresh runs does nothing; the button is busy until the refresh ends.
    QCoro::Task<> refreshCourses();
    QCoro::Task<> refreshMaterials();

public slots:
    void requestCourseRefresh();
    void requestMaterialRefresh();

signals:
    void sectionsChanged();
    void selectedIndexChanged();
    void refreshingChanged();
    void dependenciesChanged();

private:
    enum class List { courses, materials };
    QCoro::Task<> refresh(List list);
    bool isStudent() const { return m_role == 0; }

    int m_role = 0;
    int m_selectedIndex = 0;
    bool m_coursesRefreshing = false;
    bool m_materialsRefreshing = false;
    QPointer<CatalogueStore> m_catalogue;
};
