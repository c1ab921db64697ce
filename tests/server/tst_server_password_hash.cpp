/*
 * Derives password hashes and checks which candidates match them, that two derivations of one
 * password share neither salt nor hash, and that a default-constructed PasswordHash matches
 * nothing. Each case builds its own values; only the low iteration count is shared.
 */
#include "server/accounts/password_hash.h"

#include <QtTest>

using server::PasswordHash;

// Stored passwords: salted, slow, and matched only by the exact password.
class TstServerPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void matchesOnlyTheExactPassword_data();
    void matchesOnlyTheExactPassword();
    void saltsDiffer();
    void emptyHashMatchesNothing();
};

namespace {

// Few iterations keep the cases quick; the count is a parameter of the same derivation.
constexpr int quickIterations = 1000;

} // namespace

void TstServerPasswordHash::matchesOnlyTheExactPassword_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "学习study2027" << true;
    QTest::newRow("other case") << "学习STUDY2027" << false;
    QTest::newRow("trailing space") << "学习study2027 " << false;
    QTest::newRow("prefix") << "学习study202" << false;
    QTest::newRow("empty") << "" << false;
}

void TstServerPasswordHash::matchesOnlyTheExactPassword()
{
    QFETCH(QString, candidate);
    QFETCH(bool, matches);
    const PasswordHash stored = PasswordHash::derive(QStringLiteral("学习study2027"), quickIterations);
    // The count travels with the hash because a match has to repeat the derivation with the same
    // salt and count.
    QCOMPARE(stored.iterations(), quickIterations);
    QCOMPARE(stored.hash().size(), 32);
    QCOMPARE(stored.matches(candidate), matches);
    // Read back from its parts, as the account store does.
    QCOMPARE(PasswordHash(stored.hash(), stored.salt(), stored.iterations()).matches(candidate),
             matches);
}

void TstServerPasswordHash::saltsDiffer()
{
    const PasswordHash a = PasswordHash::derive(QStringLiteral("same"), quickIterations);
    const PasswordHash b = PasswordHash::derive(QStringLiteral("same"), quickIterations);
    QCOMPARE(a.salt().size(), 16);
    QVERIFY(a.salt() != b.salt());
    // The password and the count are equal, so only the salt can make the hashes differ.
    QVERIFY(a.hash() != b.hash());
    QVERIFY(!a.hash().contains("same"));
    // The default is checked by itself, since every derivation here uses quickIterations.
    QCOMPARE(PasswordHash::defaultIterations >= 100000, true);
}

void TstServerPasswordHash::emptyHashMatchesNothing()
{
    // With no hash stored and no password given both sides are empty, and that must still not
    // count as a match.
    QVERIFY(!PasswordHash().matches(QString()));
    QVERIFY(!PasswordHash().matches(QStringLiteral("anything")));
}

QTEST_GUILESS_MAIN(TstServerPasswordHash)
#include "tst_server_password_hash.moc"
