/*
 * Picks the host platform's name at compile time; anything but Windows or macOS reports linux.
 */
#include "backend/client_identity.h"

QString ClientIdentity::hostPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}
