#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// A stored password: PBKDF2-HMAC-SHA256 over a random salt. The iteration count is kept with
// the hash so that it can be raised later without invalidating stored passwords.
class PasswordHash
{
public:
    static constexpr int defaultIterations = 100000;

    PasswordHash() = default;
    PasswordHash(QByteArray hash, QByteArray salt, int iterations)
        : m_hash(std::move(hash)), m_salt(std::move(salt)), m_iterations(iterations)
    {
    }

    // Derives a hash of password over a fresh salt from the system's secure generator.
    static PasswordHash derive(const QString &password, int iterations = defaultIterations);

    // Whether password gives this hash; compares in constant time. An empty (default)
    // hash matches nothing but costs the same work, so an unknown account is not told
    // apart by timing.
    bool matches(const QString &password) const;

    QByteArray hash() const { return m_hash; }
    QByteArray salt() const { return m_salt; }
    int iterations() const { return m_iterations; }

private:
    QByteArray m_hash;
    QByteArray m_salt;
    int m_iterations = defaultIterations;
};

} // namespace server
