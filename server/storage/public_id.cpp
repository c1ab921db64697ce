/*
 * Makes an identifier from the prefix and 96 random bits of the system generator, written as 24
 * hex digits.
 */
#include "server/storage/public_id.h"

#include <QRandomGenerator>

namespace server {

QString newPublicId(const char *prefix)
{
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(prefix)
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace server
