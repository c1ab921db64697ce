#pragma once

#include <QString>

namespace server {

// How a phone number appears to anybody but its owner: the first three and last four
// digits around "****" (138****0001); empty for a number with fewer than seven digits.
QString maskedPhone(const QString &phone);

} // namespace server
