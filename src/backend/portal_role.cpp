/*
 * Maps the loosely written role values of the backend to the portal's roles, and a role to its
 * text. An unknown value gets the lowest rank.
 */
#include "backend/portal_role.h"

#include <QMetaEnum>
#include <QRegularExpression>

PortalRole normaliseRole(const Json &value)
{
    static const QRegularExpression separators(QStringLiteral("[-\\s]+"));
    // " Super-Admin " becomes "super_admin"; trimming first keeps the outer blanks from turning
    // into underscores.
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
    // valueToKey gives the bare name, so schoolOwner becomes "PortalRole.schoolOwner".
    return QStringLiteral("PortalRole.")
        + QString::fromLatin1(QMetaEnum::fromType<PortalRole>().valueToKey(int(role)));
}
