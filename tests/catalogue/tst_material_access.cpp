/*
 * Drives the opening of one course material against a fake backend: a request goes out, and its
 * answer leads to a copied link with a dialog, to a message, or to a message with a course
 * refresh. Qt Test runs init() and cleanup() around each test and each data row, so a test starts
 * signed in with nothing shown yet. A test sets the transport's answer first, then creates the
 * object through access(), then opens a material and checks three traces: messages shown, requests
 * sent, and the clipboard and dialog state.
 */
#include "backend/account_summary.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/material_access.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "support/async_test.h"
#include "support/fake_clipboard.h"
#include "support/fake_transport.h"

#include <QtTest>
#include <stdexcept>

namespace {

// Both ids default to empty, which stands for a material tied to neither a lesson nor a course.
// The title matters because the progress message and the dialog title are checked against it.
MaterialRecord material(const QString &lessonId = {}, const QString &courseId = {})
{
    MaterialRecord record;
    record.materialId = QStringLiteral("M1");
    record.title = QStringLiteral("真题讲义");
    record.lessonId = lessonId;
    record.courseId = courseId;
    return record;
}

// The data keys of an envelope: those between the action and the session token.
QStringList dataKeys(const Json &envelope)
{
    QStringList keys = keysOf(envelope);
    // With the keys action, phone, materialId, sessionToken the token is at index 3, so mid(1, 2)
    // gives phone and materialId. The order of the keys is kept and later compared.
    return keys.mid(1, keys.indexOf(QStringLiteral("sessionToken")) - 1);
}

// A clipboard that the system refuses to write.
class BrokenClipboard final : public Clipboard
{
public:
    // Throws in the middle of showing a granted link, which lets failureWhileShowing() check that
    // the exception ends as a message.
    void setText(const QString &) override { throw std::runtime_error("clipboard unavailable"); }
};

// Carries a query string so that the comparisons with the clipboard and the dialog detail also
// prove that the link arrives uncut.
const QString fileLink = QStringLiteral("https://files.test/m/M1.pdf?sig=0123456789abcdef&expires=1765800000");

} // namespace

class MaterialAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestKeys_data();
    void requestKeys();
    void refusalShowsMessageAndRefreshes_data();
    void refusalShowsMessageAndRefreshes();
    void successWithoutLink_data();
    void successWithoutLink();
    void successCopiesLinkAndShowsDialog();
    void signedOutSendsNothing();
    void closedScreenShowsNothing();
    void failureWhileShowing();

private:
    // Must run before openAndWait(), which dereferences m_access. Call it once per test: a second
    // call would overwrite the only pointer to the first object, and cleanup() would delete just
    // the second.
    MaterialAccess &access(Clipboard *clipboard = nullptr)
    {
        m_access = new MaterialAccess({m_backend->client, m_account, *m_store,
                                       clipboard ? *clipboard : m_clipboard, *m_messages, m_dialogs});
        return *m_access;
    }
    // Blocks until the task has ended, so the checks after it can compare at once without polling.
    void openAndWait(const MaterialRecord &record) { awaitTask(m_access->openMaterial(record)); }
    FakeTransport &transport() { return *m_backend->transport; }

    std::unique_ptr<FakeBackend> m_backend;
    AccountSummary m_account;
    std::unique_ptr<MessageBar> m_messages;
    std::unique_ptr<CatalogueStore> m_store;
    FakeClipboard m_clipboard;
    DialogService m_dialogs;
    // Becomes null by itself when the object is deleted during a test, so the delete in cleanup()
    // cannot hit it twice.
    QPointer<MaterialAccess> m_access;
    // The texts in the order they appeared. Unlike the bar's current text, this also shows a
    // message that a later one replaced.
    QStringList m_shown;
};

void MaterialAccessTest::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_backend->client.setAccountPhone(QStringLiteral("13800000001"));
    m_backend->client.setSessionToken(QStringLiteral("token-1"));
    m_account.publish({QStringLiteral("林同学"), QStringLiteral("13800000001"),
                       QStringLiteral("138****0001"), QStringLiteral("DV00000000000000AA")});
    // The long duration keeps a timeout from playing a part while a test runs.
    m_messages = std::make_unique<MessageBar>(std::chrono::hours(1));
    m_shown.clear();
    // Clearing the bar also changes its text, so empty texts are skipped and only real messages
    // are recorded.
    connect(m_messages.get(), &MessageBar::textChanged, this, [this] {
        if (!m_messages->text().isEmpty())
            m_shown.append(m_messages->text());
    });
    m_store = std::make_unique<CatalogueStore>(m_backend->client, *m_messages);
    m_clipboard.text.clear();
    // A refusal makes the code reload the courses, so that request has an answer ready in every
    // test.
    transport().answer(QStringLiteral("listMyCourses"), Json{{"success", true}, {"courses", Json::array()}});
}

void MaterialAccessTest::cleanup()
{
    // The dialog service is a plain member that lives on through all tests, so a dialog left open
    // by a failed check is dismissed here.
    m_dialogs.choose({});
    // Goes first because the object was built from the store, the message bar and the client. The
    // store follows before the bar and the backend for the same reason.
    delete m_access;
    m_store.reset();
    m_messages.reset();
    m_backend.reset();
}

void MaterialAccessTest::requestKeys_data()
{
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("courseId");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("material of a course") << "" << "C1" << QStringList{"phone", "materialId", "courseId"};
    // When both ids are known, both are sent. An empty id leaves its key out altogether, as the
    // other two rows show.
    QTest::newRow("material of a lesson")
        << "L1" << "C1" << QStringList{"phone", "materialId", "lessonId", "courseId"};
    QTest::newRow("neither") << "" << "" << QStringList{"phone", "materialId"};
}

void MaterialAccessTest::requestKeys()
{
    QFETCH(QString, lessonId);
    QFETCH(QString, courseId);
    access();
    openAndWait(material(lessonId, courseId));
    const QList<Json> sent = transport().sentFor(QStringLiteral("authMaterial"));
    QCOMPARE(sent.size(), 1);
    // Compares lists, so a changed order of the keys fails as well as a missing or an extra one.
    QTEST(dataKeys(sent.at(0)), "keys");
    QCOMPARE(textOf(sent.at(0), "phone"), "13800000001");
    QCOMPARE(textOf(sent.at(0), "materialId"), "M1");
    // For the rows with an empty id the key is absent, and textOf() is expected to give an empty
    // text for it.
    QCOMPARE(textOf(sent.at(0), "lessonId"), lessonId);
    QCOMPARE(textOf(sent.at(0), "courseId"), courseId);
}

void MaterialAccessTest::refusalShowsMessageAndRefreshes_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("with msg") << QByteArray(R"({"success": false, "msg": "权益已到期"})") << "权益已到期";
    QTest::newRow("without msg") << QByteArray(R"({"success": false, "code": "DENIED"})") << "资料鉴权失败";
    // Only the JSON boolean true grants access. The text "true" counts as a refusal even though a
    // link came with it.
    QTest::newRow("success only as text")
        << QByteArray(R"({"success": "true", "source": {"fileUrl": "https://x"}})") << "资料鉴权失败";
}

void MaterialAccessTest::refusalShowsMessageAndRefreshes()
{
    QFETCH(QByteArray, answer);
    transport().answer(QStringLiteral("authMaterial"), Json::parse(answer.toStdString()));
    access();
    openAndWait(material());
    QFETCH(QString, message);
    QCOMPARE(m_shown, (QStringList{"正在校验 真题讲义", message}));
    // The refusal triggers exactly one reload of the courses, and it has been sent by the time the
    // task ends.
    QCOMPARE(transport().sendCount(QStringLiteral("listMyCourses")), 1);
    QVERIFY(m_clipboard.text.isEmpty());
    QVERIFY(!m_dialogs.isOpen());
}

void MaterialAccessTest::successWithoutLink_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("no source") << QByteArray(R"({"success": true})");
    QTest::newRow("source not an object") << QByteArray(R"({"success": true, "source": "https://x"})");
    // The link is a single space, so blank text has to count as no link.
    QTest::newRow("empty fileUrl") << QByteArray(R"({"success": true, "source": {"fileUrl": " "}})");
}

void MaterialAccessTest::successWithoutLink()
{
    QFETCH(QByteArray, answer);
    transport().answer(QStringLiteral("authMaterial"), Json::parse(answer.toStdString()));
    access();
    openAndWait(material());
    QCOMPARE(m_shown, (QStringList{"正在校验 真题讲义", "资料链接尚未配置"}));
    QVERIFY(m_clipboard.text.isEmpty());
    QVERIFY(!m_dialogs.isOpen());
    // Access was granted here and only the link is missing, so the courses are not reloaded as
    // they are after a refusal.
    QCOMPARE(transport().sendCount(QStringLiteral("listMyCourses")), 0);
}

void MaterialAccessTest::successCopiesLinkAndShowsDialog()
{
    // The extra pair of braces makes materials an array holding one object. The lesson id L1 is
    // given only here, so finding it in the request proves that open() took the record from the
    // store.
    m_store->applyCatalogue(Json{{"success", true},
                                 {"materials", {{{"id", "M1"}, {"title", "真题讲义"}, {"lessonId", "L1"}}}}});
    transport().answer(QStringLiteral("authMaterial"),
                       Json{{"success", true}, {"source", {{"fileUrl", toStdString(fileLink)}}}});
    access().open(QStringLiteral("M1"));
    // open() is given just an id and no task is awaited here, so the event loop is polled until
    // the dialog appears.
    QTRY_VERIFY(m_dialogs.isOpen());

    QCOMPARE(textOf(transport().sentFor(QStringLiteral("authMaterial")).at(0), "lessonId"), "L1");
    QCOMPARE(m_clipboard.text, fileLink);
    QCOMPARE(m_shown, QStringList{"正在校验 真题讲义"});
    QCOMPARE(m_dialogs.title(), "真题讲义");
    QCOMPARE(m_dialogs.body(), "资料安全链接已复制。链接有效期较短，请在当前设备打开。");
    QCOMPARE(m_dialogs.detail(), fileLink);
    QCOMPARE(m_dialogs.buttons(), QStringList{"知道了"});
    m_dialogs.choose(QStringLiteral("知道了"));
    QVERIFY(!m_dialogs.isOpen());

    // An id the catalogue does not hold does nothing.
    m_access->open(QStringLiteral("M9"));
    QCOMPARE(transport().sendCount(QStringLiteral("authMaterial")), 1);
}

void MaterialAccessTest::signedOutSendsNothing()
{
    // Replaces the account from init() with an empty one. The client still has its phone and
    // token, so it is the account that decides.
    m_account.publish({});
    access();
    openAndWait(material());
    QCOMPARE(m_shown, QStringList{"请先登录后查看资料"});
    QVERIFY(transport().sent.isEmpty());
}

void MaterialAccessTest::closedScreenShowsNothing()
{
    transport().answer(QStringLiteral("authMaterial"),
                       Json{{"success", false}, {"msg", "权益已到期"}});
    transport().delay = std::chrono::milliseconds(5); // so that the screen really waits
    // Deletes the object after the request has left and before its answer is delivered, as closing
    // the screen would.
    transport().setBeforeAnswer([this](const Json &) { delete m_access; });
    access();
    openAndWait(material());
    QVERIFY(!m_access);
    // The prepared answer is a refusal, which would normally add a message and a reload. Seeing
    // neither proves that nothing continued after the deletion.
    QCOMPARE(m_shown, QStringList{"正在校验 真题讲义"});
    QCOMPARE(transport().sendCount(QStringLiteral("listMyCourses")), 0);
}

void MaterialAccessTest::failureWhileShowing()
{
    transport().answer(QStringLiteral("authMaterial"),
                       Json{{"success", true}, {"source", {{"fileUrl", toStdString(fileLink)}}}});
    BrokenClipboard clipboard;
    access(&clipboard);
    openAndWait(material());
    // The exception is turned into the general failure message, and no dialog announces a link
    // that was never copied.
    QCOMPARE(m_shown, (QStringList{"正在校验 真题讲义", "资料服务暂时不可用"}));
    QVERIFY(!m_dialogs.isOpen());
}

// Runs with a QCoreApplication and needs no display. The system clipboard would need a GUI
// application, which is one reason the tests pass in their own.
QTEST_GUILESS_MAIN(MaterialAccessTest)
#include "tst_material_access.moc"
