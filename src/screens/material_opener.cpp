/*
 * Builds a MaterialAccess from the application services when they first arrive and forwards open
 * requests to it; before that, a request does nothing.
 */
#include "screens/material_opener.h"

#include "catalogue/material_access.h"

void MaterialOpener::setServices(AppServices *services)
{
    if (m_services || !services)
        return;
    m_services = services;
    // Parented to the opener, which therefore ends its lifetime too.
    m_access = new MaterialAccess({*services->backend, *services->account, *services->catalogue,
                                   *services->clipboard, *services->messageBar, *services->dialogs},
                                  this);
    emit servicesChanged();
}

void MaterialOpener::open(const QString &materialId)
{
    if (m_access)
        m_access->open(materialId);
}
