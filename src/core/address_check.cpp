/*
 * Checks a URL against an allow-list, so a scheme that is not named here is refused by default.
 */
#include "core/address_check.h"

bool isAllowedAddress(const QUrl &address, AllowedSchemes schemes)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return schemes == AllowedSchemes::HttpOrHttps && scheme == QLatin1String("http");
}
