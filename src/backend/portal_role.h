#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>

namespace PortalRoles {
Q_NAMESPACE

// What the portal shows for the signed-in account, in rank order: the portal compares
// roles by this order.
enum class PortalRole { student, schoolOwner, superAdmin };
Q_ENUM_NS(PortalRole)

} // namespace PortalRoles

using PortalRoles::PortalRole;

// The role for a backend role value: the text form (null as "null") trimmed, lower-cased,
// with runs of hyphens and white space made one underscore, then looked up; anything
// unknown is a student.
PortalRole normaliseRole(const Json &value);

// "PortalRole." followed by the value's name.
QString portalRoleText(PortalRole role);
