#include "backend/portal_role.h"

#include <QRegularExpression>

PortalRole normaliseRole(const Json &value)
{
    static const QRegularExpression separators(QStringLiteral("[-\\s]+"));
    const QString text = textForm(value).trimmed().toLower().replace(separators, QStringLiteral("_"));
    if (text == QLatin1String("super_admin") || text == QLatin1String("superadmin")
        || text == QLatin1String("root"))
        return PortalRole::superAdmin;
    if (text == QLatin1String("school_owner") || text == QLatin1String("schoolowner")
        || text == QLatin1String("school_admin") || text == QLatin1String("teacher")
        || text == QLatin1String("owner"))
        return PortalRole::schoolOwner;
    return PortalRole::student;
}

QString portalRoleText(PortalRole role)
{
    switch (role) {
    case PortalRole::schoolOwner:
        return QStringLiteral("PortalRole.schoolOwner");
    case PortalRole::superAdmin:
        return QStringLiteral("PortalRole.superAdmin");
    case PortalRole::student:
        break;
    }
    return QStringLiteral("PortalRole.student");
}
