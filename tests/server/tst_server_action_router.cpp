#include "server/action_router.h"
#include "server/database.h"

#include <QtTest>
#include <stdexcept>

// Dispatch by action name, and the fault barrier around handlers.
class TstServerActionRouter : public QObject
{
    Q_OBJECT

private slots:
    void dispatch_data();
    void dispatch();
};

void TstServerActionRouter::dispatch_data()
{
    QTest::addColumn<QByteArray>("envelope");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("handler answers with the envelope it got")
        << QByteArray(R"({"action":"echo","x":1})") << 200
        << QByteArray(R"({"success":true,"got":{"action":"echo","x":1}})");
    QTest::newRow("unknown action") << QByteArray(R"({"action":"nope"})") << 200
                                    << QByteArray(R"({"success":false,"code":"UNKNOWN_ACTION","msg":"不支持的操作"})");
    QTest::newRow("database failure")
        << QByteArray(R"({"action":"brokenSql"})") << 500
        << QByteArray(R"({"success":false,"code":"INTERNAL_ERROR","msg":"服务器内部错误，请稍后重试"})");
    QTest::newRow("mistyped field read strictly")
        << QByteArray(R"({"action":"strictRead","n":"seven"})") << 500
        << QByteArray(R"({"success":false,"code":"INTERNAL_ERROR","msg":"服务器内部错误，请稍后重试"})");
}

void TstServerActionRouter::dispatch()
{
    QFETCH(QByteArray, envelope);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, answer);

    Database database;
    QVERIFY(database.open(QStringLiteral(":memory:")));
    ActionRouter router(database);
    router.add("echo", [](const Json &e, Database &) { return Json{{"success", true}, {"got", e}}; });
    router.add("brokenSql", [](const Json &, Database &db) {
        db.run("SELECT * FROM no_such_table");
        return Json{{"success", true}};
    });
    router.add("strictRead", [](const Json &e, Database &) {
        return Json{{"success", true}, {"n", e.at("n").get<int>()}};
    });

    const ActionRouter::Reply reply = router.dispatch(*parseJson(envelope));
    QCOMPARE(reply.httpStatus, httpStatus);
    QCOMPARE(reply.answer.dump(), answer.toStdString());
}

QTEST_GUILESS_MAIN(TstServerActionRouter)
#include "tst_server_action_router.moc"
