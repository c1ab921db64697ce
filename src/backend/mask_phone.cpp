/*
 * Hides the middle of a phone number: "139-0000-1234" becomes "139****1234", and "abcdef" becomes
 * "ab****ef".
 */
#include "backend/mask_phone.h"

QString maskPhone(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    const QString stars = QStringLiteral("****");
    // With fewer than 7 digits the first 3 and last 4 would overlap.
    if (digits.size() >= 7)
        return digits.left(3) + stars + digits.right(4);
    if (text.isEmpty())
        return QStringLiteral("未绑定");
    if (text.size() <= 4)
        return text;
    return text.left(2) + stars + text.right(2);
}
