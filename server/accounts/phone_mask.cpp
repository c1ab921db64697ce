/*
 * Masks a phone by its ASCII digits alone, so separators do not count: 138-0000-0001 gives
 * 138****0001.
 */
#include "server/accounts/phone_mask.h"

namespace server {

QString maskedPhone(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits.size() >= 7 ? digits.left(3) + QStringLiteral("****") + digits.right(4) : QString();
}

} // namespace server
