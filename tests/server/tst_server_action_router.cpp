/*
 * Sends JSON envelopes through an ActionRouter over an in-memory database and compares the HTTP
 * status and the exact answer text. QtTest calls init and cleanup around each row, so a row gets
 * its own database with one live session of an enabled account and one of a disabled account. The
 * rows carry placeholders for the two tokens, which dispatch fills in before it registers small
 * handlers and routes the envelope.
 */
#include "core/clock.h"
#include "server/accounts/account_store.h"
#include "server/accounts/session_store.h"
#include "server/routing/action_router.h"
#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"

#include <QtTest>
#include <stdexcept>

using namespace server;

// Dispatch by action name, the session rule each action declares, and the fault barrier
// around handlers.
class TstServerActionRouter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dispatch_data();
    void dispatch();

private:
    std::unique_ptr<Database> m_database;
    QString m_token;         // a live session of 13800000001
    QString m_disabledToken; // a live session of a disabled account
};

namespace {

// The sessions are opened and later judged under this one policy, so the stores and the router
// agree on clock and settings.
const SessionPolicy policy{Clock::system(), 3600};

// Needs a migrated database. The account is inserted first because the session is opened on the
// row id that insert gives back.
QString openSession(Database &database, const char *phone, bool disabled)
{
    AccountRow account;
    account.phone = QString::fromLatin1(phone);
    account.disabled = disabled;
    // Any bytes do here: these tests sign in by token, so the hash is not checked against a
    // password.
    account.password = PasswordHash(QByteArrayLiteral("hash"), QByteArrayLiteral("salt"), 1);
    const qint64 id = AccountStore(database).insert(account);
    return SessionStore(database, policy).open(id, QStringLiteral("DV0000000000000001"));
}

// The phone of the account the handler was given, or "-" for none.
Json accountSeen(const ActionRequest &request)
{
    // The keys are in the order of the expected text, since dispatch compares dumped strings.
    return Json{{"success", true},
                {"account", request.account ? toStdString(request.account->phone) : "-"}};
}

} // namespace

// The order is fixed: the tables must exist before openSession inserts into them.
void TstServerActionRouter::init()
{
    // A new in-memory database holds no accounts, so the same two phones can be inserted again for
    // the next row.
    m_database = std::make_unique<Database>();
    QVERIFY(m_database->open(QStringLiteral(":memory:")));
    QVERIFY(m_database->migrate(schemaMigrations()));
    m_token = openSession(*m_database, "13800000001", false);
    m_disabledToken = openSession(*m_database, "13800000002", true);
}

void TstServerActionRouter::cleanup()
{
    m_database.reset();
}

// QtTest builds the table before the first init, when no session exists yet. Hence $token and
// $disabled stand in the rows instead of real tokens.
void TstServerActionRouter::dispatch_data()
{
    QTest::addColumn<QByteArray>("envelope");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray required = R"({"success":false,"code":"SESSION_REQUIRED","msg":"请先登录"})";
    const QByteArray invalid =
        R"({"success":false,"code":"SESSION_INVALID","msg":"登录已失效，请重新登录"})";
    const QByteArray mismatch =
        R"({"success":false,"code":"PHONE_MISMATCH","msg":"请求账号与当前登录账号不一致"})";
    const QByteArray internal =
        R"({"success":false,"code":"INTERNAL_ERROR","msg":"服务器内部错误，请稍后重试"})";
    const QByteArray seen = R"({"success":true,"account":"13800000001"})";
    const QByteArray seenNone = R"({"success":true,"account":"-"})";

    QTest::newRow("handler answers with the envelope it got")
        << QByteArray(R"({"action":"echo","x":1})") << 200
        << QByteArray(R"({"success":true,"got":{"action":"echo","x":1}})");
    QTest::newRow("unknown action") << QByteArray(R"({"action":"nope"})") << 200
                                    << QByteArray(R"({"success":false,"code":"UNKNOWN_ACTION","msg":"不支持的操作"})");
    // A handler that throws gives status 500 and a general message, while refusals by the router
    // come with 200 and a code in the body.
    QTest::newRow("database failure") << QByteArray(R"({"action":"brokenSql"})") << 500 << internal;
    QTest::newRow("mistyped field read strictly")
        << QByteArray(R"({"action":"strictRead","n":"seven"})") << 500 << internal;

    // The token is live, yet the handler sees no account: under SessionRule::None it is not looked
    // up.
    QTest::newRow("open action reads no session")
        << QByteArray(R"({"action":"open","sessionToken":"$token"})") << 200 << seenNone;
    QTest::newRow("required, no token") << QByteArray(R"({"action":"required"})") << 200 << required;
    // A token of blanks counts as missing, so the code is SESSION_REQUIRED and not
    // SESSION_INVALID.
    QTest::newRow("required, blank token")
        << QByteArray(R"({"action":"required","sessionToken":"  "})") << 200 << required;
    QTest::newRow("required, unknown token")
        << QByteArray(R"({"action":"required","sessionToken":"forged"})") << 200 << invalid;
    // Answered just like an unknown token, although the session itself is live.
    QTest::newRow("required, disabled account")
        << QByteArray(R"({"action":"required","sessionToken":"$disabled"})") << 200 << invalid;
    QTest::newRow("required, live session")
        << QByteArray(R"({"action":"required","sessionToken":"$token"})") << 200 << seen;
    QTest::newRow("phone checked, other phone")
        << QByteArray(R"({"action":"phoneChecked","sessionToken":"$token","phone":"13800000002"})")
        << 200 << mismatch;
    // A missing phone is a mismatch; it does not pass as unchecked.
    QTest::newRow("phone checked, no phone")
        << QByteArray(R"({"action":"phoneChecked","sessionToken":"$token"})") << 200 << mismatch;
    // The session is judged before the phone, so a matching phone does not help without a token.
    QTest::newRow("phone checked, no token")
        << QByteArray(R"({"action":"phoneChecked","phone":"13800000001"})") << 200 << required;
    QTest::newRow("phone checked, own phone")
        << QByteArray(R"({"action":"phoneChecked","sessionToken":"$token","phone":"13800000001"})")
        << 200 << seen;
    QTest::newRow("optional, no token") << QByteArray(R"({"action":"optional"})") << 200 << seenNone;
    // Where Required would refuse, Optional runs the handler without an account.
    QTest::newRow("optional, unknown token")
        << QByteArray(R"({"action":"optional","sessionToken":"forged"})") << 200 << seenNone;
    QTest::newRow("optional, live session")
        << QByteArray(R"({"action":"optional","sessionToken":"$token"})") << 200 << seen;
}

void TstServerActionRouter::dispatch()
{
    QFETCH(QByteArray, envelope);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, answer);
    // Rows without a placeholder pass through unchanged.
    envelope.replace("$token", m_token.toLatin1()).replace("$disabled", m_disabledToken.toLatin1());

    ActionRouter router(*m_database, policy);
    router.add("echo", SessionRule::None,
               [](const ActionRequest &r) { return Json{{"success", true}, {"got", r.envelope}}; });
    // The table does not exist, so the success answer below is not reached and the fault barrier
    // has to reply.
    router.add("brokenSql", SessionRule::None, [](const ActionRequest &r) {
        r.database.run("SELECT * FROM no_such_table");
        return Json{{"success", true}};
    });
    // For the row with "seven", get<int>() throws a type error instead of converting.
    router.add("strictRead", SessionRule::None, [](const ActionRequest &r) {
        return Json{{"success", true}, {"n", r.envelope.at("n").get<int>()}};
    });
    router.add("open", SessionRule::None, accountSeen);
    router.add("required", SessionRule::Required, accountSeen);
    router.add("phoneChecked", SessionRule::PhoneChecked, accountSeen);
    router.add("optional", SessionRule::Optional, accountSeen);

    // The parse result is dereferenced at once, so each row must hold valid JSON.
    const ActionReply reply = router.dispatch(*parseJson(envelope)).result();
    QCOMPARE(reply.httpStatus, httpStatus);
    QCOMPARE(reply.answer.dump(), answer.toStdString());
}

QTEST_GUILESS_MAIN(TstServerActionRouter)
#include "tst_server_action_router.moc"
