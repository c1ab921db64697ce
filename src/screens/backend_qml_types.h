#pragma once

#include "backend/account_summary.h"
#include "backend/portal_role.h"

#include <QtQml/qqml.h>

// The backend layer's types as QML sees them, so that views declare typed properties and
// read the role's names; the backend layer itself knows nothing of QML.

struct AccountSummaryForeign
{
    Q_GADGET
    QML_FOREIGN(AccountSummary)
    QML_NAMED_ELEMENT(AccountSummary)
    QML_UNCREATABLE("one per process, made at start-up")
};

namespace PortalRolesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(PortalRoles)
QML_NAMED_ELEMENT(PortalRoles)
} // namespace PortalRolesForeign
