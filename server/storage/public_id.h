#pragma once

#include <QString>

namespace server {

// A random public identifier: prefix followed by 24 lower-case hex digits (96 bits from the
// system's secure generator), so that an id tells nothing about how many rows exist and
// cannot be guessed from another one.
QString newPublicId(const char *prefix);

} // namespace server
