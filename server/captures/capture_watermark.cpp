/*
 * Builds the watermark as one line of up to four parts, read from the account, its bound device
 * and the published policy. Missing parts are left out, except the name, which has a default, so
 * the text is never empty.
 */
#include "server/captures/capture_watermark.h"

#include "server/accounts/account_store.h"
#include "server/accounts/phone_mask.h"
#include "server/catalogue/watermark_policy_store.h"

#include <QDateTime>

namespace server {

namespace {

// A flag of the stored policy; a policy that does not say shows the part.
bool shows(const Json &policy, const char *flag)
{
    const auto value = policy.find(flag);
    // Only a stored boolean false hides a part; a flag of another type counts as true.
    return value == policy.end() || !value->is_boolean() || value->get<bool>();
}

} // namespace

QString captureWatermark(Database &database, const AccountRow &account, qint64 atMs)
{
    const Json policy = WatermarkPolicyStore(database).published();
    QStringList parts = {account.displayName.isEmpty() ? QStringLiteral("学员") : account.displayName};
    const QString phone = maskedPhone(account.phone);
    if (shows(policy, "showPhone") && !phone.isEmpty())
        parts.append(phone);
    const QString device = AccountStore(database).boundDevice(account.id).value_or(QString());
    // right(6) keeps a shorter device value whole.
    if (shows(policy, "showDevice") && !device.isEmpty())
        parts.append(device.right(6));
    if (shows(policy, "showTime"))
        parts.append(QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("MM-dd HH:mm")));
    return parts.join(u' ');
}

} // namespace server
