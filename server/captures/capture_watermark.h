#pragma once

#include <QString>

namespace server {

class Database;
struct AccountRow;

// The identity drawn over an account's cloud capture, as the watermark policy composes it:
// the display name, then, when the policy shows them, the phone (always masked: the
// picture leaves the platform), the last six characters of the account's device and the
// time of the request (month-day hour:minute, server local time), joined by spaces.
// Drawn whether or not the policy draws a watermark in the player: a picture must always
// lead back to its account.
QString captureWatermark(Database &database, const AccountRow &account, qint64 atMs);

} // namespace server
