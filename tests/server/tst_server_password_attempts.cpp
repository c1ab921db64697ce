/*
 * Drives PasswordAttempts against a test database with the time passed in as a number, so waits
 * and windows of up to a day are checked without sleeping. init() runs before each test function
 * and each data row and gives it a new TestDatabase with a migrated schema. checking() records an
 * attempt, startAfresh() clears a phone, and phoneWaitMs() and budgetFor() read the result back.
 * Each of these goes through a new object from at(), so nothing is carried over in the object
 * itself.
 */
#include "server/accounts/password_attempts.h"
#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"
#include "support/test_database.h"

#include <QtTest>
#include <memory>

using server::Database;
using server::PasswordAttempts;
using Budget = PasswordAttempts::Budget;

// Failed password checks as the database keeps them: a phone's back-off that no number of
// other phones' failures flushes, and the budgets of a source address (an IPv6 address by
// its /64 network) and of the whole server. On the engine the test run chose.
class TstServerPasswordAttempts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void waitingPhoneIsNeverForgotten();
    void budgets_data();
    void budgets();

private:
    // Takes an offset, not an instant: at(60'000) stands one minute after m_startMs, and calls
    // with the same offset see the same time.
    PasswordAttempts at(qint64 laterMs) { return PasswordAttempts(*m_database, m_startMs + laterMs); }

    const qint64 m_startMs = 1'765'800'000'000;
    std::unique_ptr<TestDatabase> m_testDatabase;
    // Declared after m_testDatabase so that it is destroyed before it, as members go in reverse
    // order.
    std::unique_ptr<Database> m_database;
};

void TstServerPasswordAttempts::init()
{
    // Closes the previous row's connection before the next line replaces the TestDatabase it was
    // opened on.
    m_database.reset();
    m_testDatabase = std::make_unique<TestDatabase>();
    m_database = std::make_unique<Database>();
    QVERIFY(m_testDatabase->open(*m_database));
    QVERIFY2(m_database->migrate(server::schemaMigrations()), qPrintable(m_database->errorText()));
}

void TstServerPasswordAttempts::waitingPhoneIsNeverForgotten()
{
    const QString target = QStringLiteral("13800000001");
    const QHostAddress guesser(QStringLiteral("192.0.2.7"));
    for (int attempt = 0; attempt < 6; ++attempt)
        at(0).checking(target, guesser);
    // No call reports a failure as such: checking() alone counts as one until startAfresh() clears
    // it. Six of them leave a wait of two minutes.
    QCOMPARE(at(0).phoneWaitMs(target), 2 * 60'000);

    // Twenty thousand made-up phones fail after it, from as many addresses.
    m_database->inTransaction([&] {
        // The number is padded to eight digits, so i = 42 gives phone 13900000042, and i = 256
        // gives address 10.0.1.0. The last attempt falls at offset 20'000 ms, before the check at
        // 60'000 ms below.
        for (int i = 0; i < 20'000; ++i)
            at(1 + i).checking(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                               QHostAddress(quint32(0x0A000000 + i)));
    });
    // One of the two minutes has passed, so 120'000 - 60'000 is left: the crowd neither removed
    // the wait nor lengthened it.
    QCOMPARE(at(60'000).phoneWaitMs(target), 60'000);

    // A right password, or a day without failures, starts the phone afresh.
    QCOMPARE(at(24 * 60 * 60'000 + 1).phoneWaitMs(target), 0);
    at(60'000).startAfresh(target);
    QCOMPARE(at(60'000).phoneWaitMs(target), 0);
}

void TstServerPasswordAttempts::budgets_data()
{
    QTest::addColumn<int>("fromSource");      // checks from 2001:db8:1:2::10, of one phone
    QTest::addColumn<QString>("neighbour");   // another address ...
    QTest::addColumn<int>("fromNeighbour");   // ... and its checks
    QTest::addColumn<int>("crowd");           // checks each from an address of its own
    QTest::addColumn<bool>("phoneSucceeded"); // the source's phone then signs in
    QTest::addColumn<qint64>("laterMs");      // the budget is asked this long after
    QTest::addColumn<Budget::State>("state");
    QTest::addColumn<qint64>("waitMs");

    // Limits come from the class, so the rows follow when a budget changes. The pairs at budget -
    // 1 and budget pin the edge: the check that reaches the number already spends it.
    const qint64 window = PasswordAttempts::budgetWindowMs;
    const int source = PasswordAttempts::sourceBudget;
    const int server = PasswordAttempts::serverBudget;
    QTest::newRow("source under its budget") << source - 1 << "" << 0 << 0 << false << 0ll
                                             << Budget::State::Open << 0ll;
    QTest::newRow("source at its budget") << source << "" << 0 << 0 << false << 0ll
                                          << Budget::State::SourceSpent << window;
    QTest::newRow("source waits out the window") << source << "" << 0 << 0 << false << window - 1000
                                                 << Budget::State::SourceSpent << 1000ll;
    // The window's end belongs to the open side: at exactly `window` ms there is nothing left to
    // wait.
    QTest::newRow("source after the window") << source << "" << 0 << 0 << false << window
                                             << Budget::State::Open << 0ll;
    QTest::newRow("right password given back") << source << "" << 0 << 0 << true << 0ll
                                               << Budget::State::Open << 0ll;
    // ::99 and ::10 share the first 64 bits, 2001:db8:1:2, so the neighbour's checks count against
    // the source.
    QTest::newRow("neighbour in the same /64") << 0 << "2001:db8:1:2::99" << source << 0 << false << 0ll
                                               << Budget::State::SourceSpent << window;
    QTest::newRow("another network") << 0 << "2001:db8:1:3::10" << source << 0 << false << 0ll
                                     << Budget::State::Open << 0ll;
    QTest::newRow("server under its budget") << 0 << "" << 0 << server - 1 << false << 0ll
                                             << Budget::State::Open << 0ll;
    // Every address in the crowd makes one check, so no source budget is used up and the state can
    // only come from the server's total.
    QTest::newRow("server at its budget") << 0 << "" << 0 << server << false << 0ll
                                          << Budget::State::ServerSpent << window;
}

void TstServerPasswordAttempts::budgets()
{
    QFETCH(int, fromSource);
    QFETCH(QString, neighbour);
    QFETCH(int, fromNeighbour);
    QFETCH(int, crowd);
    QFETCH(bool, phoneSucceeded);
    QFETCH(qint64, laterMs);
    QFETCH(Budget::State, state);
    QFETCH(qint64, waitMs);
    const QHostAddress source(QStringLiteral("2001:db8:1:2::10"));
    m_database->inTransaction([&] {
        for (int i = 0; i < fromSource; ++i)
            at(0).checking(QStringLiteral("13800000001"), source);
        // Each check names another phone, so what adds up is the address. Rows with an empty
        // neighbour have a count of 0 and never build an address from it.
        for (int i = 0; i < fromNeighbour; ++i)
            at(0).checking(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')), QHostAddress(neighbour));
        for (int i = 0; i < crowd; ++i)
            at(0).checking(QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0')), QHostAddress(quint32(0x0A000000 + i)));
    });
    if (phoneSucceeded)
        at(0).startAfresh(QStringLiteral("13800000001"));

    // Asks about ::10 in every row, whichever addresses made the checks.
    const Budget budget = at(laterMs).budgetFor(source);
    QCOMPARE(budget.state, state);
    QCOMPARE(budget.waitMs, waitMs);
}

QTEST_GUILESS_MAIN(TstServerPasswordAttempts)
#include "tst_server_password_attempts.moc"
