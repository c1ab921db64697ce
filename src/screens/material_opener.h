#pragma once

#include "screens/app_services.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class MaterialAccess;

// The materials section's handle on MaterialAccess: made by the section, so the section's
// lifetime is the access's and answers arriving after it closed are dropped.
class MaterialOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY servicesChanged)
public:
    using QObject::QObject;

    AppServices *services() const { return m_services; }
    // Set once by the view.
    void setServices(AppServices *services);

    Q_INVOKABLE void open(const QString &materialId);

signals:
    void servicesChanged();

private:
    QPointer<AppServices> m_services;
    MaterialAccess *m_access = nullptr;
};
