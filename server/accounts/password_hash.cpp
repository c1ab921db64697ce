/*
 * Makes password hashes and checks passwords against them. derive and matches share derived(), so
 * the same password, salt and iteration count give the same bytes on both paths.
 */
#include "server/accounts/password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace server {

namespace {

constexpr int saltBytes = 16;
constexpr int hashBytes = 32;

QByteArray derived(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                              salt, iterations, hashBytes);
}

// Collects the differing bits of the whole array instead of stopping at the first mismatch, so the
// time does not tell how many leading bytes agree.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

PasswordHash PasswordHash::derive(const QString &password, int iterations)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words; saltBytes must stay a multiple of 4, or its last
    // bytes would stay uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          saltBytes / sizeof(quint32));
    return PasswordHash(derived(password, salt, iterations), salt, iterations);
}

bool PasswordHash::matches(const QString &password) const
{
    const QByteArray salt = m_salt.isEmpty() ? QByteArray(saltBytes, '\0') : m_salt;
    // Derived before the test for an empty hash, which would otherwise skip the costly step.
    const QByteArray candidate = derived(password, salt, m_iterations);
    return !m_hash.isEmpty() && equalInConstantTime(candidate, m_hash);
}

} // namespace server
