/*
 * Runs one demo server for the whole suite and talks to it as a client would. Setup writes a media
 * secret to a temporary folder, starts the server with it and signs in four demo accounts, keeping
 * their session tokens. The tests then send actions under one of those tokens, take the link out
 * of the answer's source and fetch it with the server's CA file. Because the tests know the
 * secret, they can also build links themselves and spoil one part at a time. The lifetime test
 * starts further servers of its own, since the setting is given at start.
 */
#include "media_client.h"
#include "server/media/media_link_signer.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using server::MediaLinkSigner;

// Live streams and material handouts as the client meets them: authLivePlayback and
// authMaterial over HTTPS, then the signed links they give, fetched, and refused when
// forged, expired or pointing elsewhere. The live stream replays a demo lesson's HLS from
// the make-test-media fixture (VELTRANO_TEST_MEDIA).
class TstServerLiveMaterial : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the tests and skips them if it fails, so they can rely on a running
    // server and filled tokens. Each slot ending in _data fills the rows for the slot of the same
    // name without the suffix.
    void initTestCase();
    void signInListsTheLiveSessionFirst();
    void liveStreamPlays();
    void liveWithoutStreamHasNoAddress();
    void liveRefused_data();
    void liveRefused();
    void materialHandouts_data();
    void materialHandouts();
    void materialRefused_data();
    void materialRefused();
    void materialLinksRefused_data();
    void materialLinksRefused();
    void materialLinkLifetimeIsTheSetting();

private:
    Json call(const char *action, const QString &phone, Json data);
    MediaReply fetch(const QString &url) const;
    MediaReply fetchPath(const QByteArray &path) const;

    // Holds the secret file. It is declared before m_server, and members are destroyed in reverse
    // order, so the folder outlives the server process object.
    QTemporaryDir m_dir;
    // Written to the file the server is started with, and used again by materialLinksRefused_data
    // to compute signatures. Both sides must see the same bytes.
    QByteArray m_secret = "test-media-secret-0123456789abcdef";
    ServerProcess m_server;
    QHash<QString, QString> m_tokens; // by phone
    // The sign-in answer of the first account in the list, 13800000001.
    Json m_signInAnswer;
};

namespace {

constexpr const char *testDevice = "DV00C0FFEE00C0FFEE";
// Seconds a material link is expected to last when the server is started without
// --material-link-ttl, as m_server is.
constexpr qint64 materialLinkTtl = 300;

QString mediaDir() { return qEnvironmentVariable("VELTRANO_TEST_MEDIA"); }

bool hasChinese(const QString &text)
{
    // One character in the range is enough, so a message may mix Chinese with Latin codes or
    // digits; an empty message fails.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

// Builds /route/expiry/signature/folder/file. The signature covers the folder and the expiry but
// not the file name, so a caller can change the name and still have a valid signature. The file is
// inserted without encoding, which lets a test pass ready-made escapes such as %2F.
QByteArray signedPath(const char *route, const QByteArray &secret, const QString &folder,
                      const QString &file, qint64 expiresAtSec)
{
    return '/' + QByteArray(route) + '/' + QByteArray::number(expiresAtSec) + '/'
        + MediaLinkSigner::signature(secret, folder, expiresAtSec) + '/' + folder.toUtf8() + '/'
        + file.toUtf8();
}

// Whether the cross-reference table and the stream length of a PDF point where they say:
// what a viewer relies on to open the file at all.
bool pdfIsConsistent(const QByteArray &pdf)
{
    if (!pdf.startsWith("%PDF-1.") || !pdf.endsWith("%%EOF\n"))
        return false;
    // The last startxref is the one that counts in a PDF. The marker is 10 bytes long, so adding
    // 10 lands on the offset after it. If it is missing the index is -1 and the number read next
    // means nothing; the check for a negative index below rejects that case before the number is
    // used.
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    const qsizetype xref = pdf.mid(startxref + 10).split('\n').value(0).toLongLong();
    if (startxref < 0 || pdf.mid(xref, 5) != "xref\n")
        return false;
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines.value(1).split(' ').value(1).toInt();
    for (int object = 1; object < count; ++object) {
        // Splitting removed the newline, so it is put back before measuring: a table entry is
        // exactly 20 bytes, its first 10 the byte offset. A missing line gives a lone newline of
        // size 1 and fails.
        const QByteArray entry = lines.value(2 + object) + '\n';
        if (entry.size() != 20 || !pdf.mid(entry.left(10).toLongLong()).startsWith(
                                      QByteArray::number(object) + " 0 obj\n"))
            return false;
    }
    static const QRegularExpression length(QStringLiteral("/Length (\\d+) >>\\nstream\\n"));
    // Latin-1 turns each byte into one character, so positions in the string are also byte offsets
    // in the PDF. Only the first stream is checked: if its data starts at 500 and the length is
    // 120, the 9 bytes from 620 must read "endstream", with no line break before it.
    const QRegularExpressionMatch match = length.match(QString::fromLatin1(pdf));
    return match.hasMatch()
        && pdf.mid(match.capturedEnd() + match.captured(1).toLongLong(), 9) == "endstream";
}

// The document title of the PDF's information dictionary (UTF-16BE in hex).
QString pdfTitle(const QByteArray &pdf)
{
    // The byte order mark FEFF stays outside the capture. Without a match the capture is empty,
    // and so is the returned title.
    static const QRegularExpression title(QStringLiteral("/Title <FEFF([0-9A-F]*)>"));
    const QByteArray utf16 =
        QByteArray::fromHex(title.match(QString::fromLatin1(pdf)).captured(1).toLatin1());
    QString text;
    // Joins two bytes, high one first: 90 1A becomes U+901A, 通. The uchar casts matter because a
    // plain char may be signed, and 0x90 would then spread its sign bit over the other bits. A
    // trailing odd byte is dropped.
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
        text += QChar(char16_t((uchar(utf16.at(i)) << 8) | uchar(utf16.at(i + 1))));
    return text;
}

} // namespace

void TstServerLiveMaterial::initTestCase()
{
    // Checked before anything is started, so a missing fixture is reported as such and not as a
    // failed playback later.
    QVERIFY2(QFile::exists(mediaDir() + "/C27-COMM-L01/index.m3u8"),
             "test media missing: run the make-test-media fixture");
    const QString secretFile = m_dir.filePath("media-secret");
    QFile secret(secretFile);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(m_secret);
    // Closing flushes the buffered bytes to disk before the server process is given the path.
    secret.close();
    QVERIFY2(m_server.start({"--seed-demo", "--media-dir", mediaDir(), "--media-secret-file",
                             secretFile}),
             qPrintable(m_server.errorString()));
    const QList<std::pair<const char *, const char *>> accounts = {
        {"13800000001", "study2027"},
        {"13800000002", "control2027"},
        {"13800000003", "physics2027"},
        {"13800000004", "welcome2027"}};
    for (const auto &[phone, password] : accounts) {
        const Json answer = m_server
                                .post({{"action", "loginAppAccount"},
                                       {"phone", phone},
                                       {"password", password},
                                       {"deviceId", testDevice},
                                       {"deferLearningStats", true}})
                                .json;
        QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
        m_tokens.insert(QString::fromLatin1(phone), textOf(answer, "sessionToken"));
        // Stays null until the first sign-in succeeds, so later accounts do not replace it.
        if (m_signInAnswer.is_null())
            m_signInAnswer = answer;
    }
}

// Sends an action under the session of the given phone. That phone only picks the token; the phone
// the request claims is whatever data holds, so the two can differ on purpose. A phone that never
// signed in, such as "", yields an empty token. The token is set after data is copied and so
// overrides one in data.
Json TstServerLiveMaterial::call(const char *action, const QString &phone, Json data)
{
    Json envelope = {{"action", action}};
    for (auto it = data.begin(); it != data.end(); ++it)
        envelope[it.key()] = it.value();
    envelope["sessionToken"] = toStdString(m_tokens.value(phone));
    envelope["requestId"] = "r-test";
    return m_server.post(envelope).json;
}

// Follows a link as the server gave it, host and port included, while fetchPath sends a path made
// by the test to m_server. Both use m_server's CA file, so links from another server need
// fetchMedia directly.
MediaReply TstServerLiveMaterial::fetch(const QString &url) const
{
    return fetchMedia(QUrl(url), wirePath(url), m_server.caFile());
}

MediaReply TstServerLiveMaterial::fetchPath(const QByteArray &path) const
{
    return fetchMedia(m_server.endpoint(), path, m_server.caFile());
}

void TstServerLiveMaterial::signInListsTheLiveSessionFirst()
{
    // The client shows only the first live session; the planned one stays listed.
    const Json &live = m_signInAnswer.at("liveSessions");
    // A mismatch here ends the test, so the entries below are read only when both are there.
    QCOMPARE(live.size(), 2u);
    QCOMPARE(textOf(live.at(0), "id"), "LIVE-COMM-0612");
    QCOMPARE(textOf(live.at(0), "status"), "live");
    QCOMPARE(textOf(live.at(1), "id"), "LIVE-MATH-0615");
    QCOMPARE(textOf(live.at(1), "status"), "planning");
}

void TstServerLiveMaterial::liveStreamPlays()
{
    const Json answer = call("authLivePlayback", "13800000001",
                             {{"phone", "13800000001"},
                              {"liveId", "LIVE-COMM-0612"},
                              {"deviceId", testDevice},
                              {"deviceName", "windows"},
                              {"platform", "windows"},
                              {"name", "陈思远"},
                              {"displayName", "陈思远"}});
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    const QString liveUrl = textOf(answer.at("source"), "liveUrl");
    // Removing the path leaves scheme, host and port, so the link must point back at this very
    // server and its media route.
    QVERIFY2(liveUrl.startsWith(m_server.endpoint().adjusted(QUrl::RemovePath).toString()
                                + "/media/"),
             qPrintable(liveUrl));

    const MediaReply playlist = fetch(liveUrl);
    QCOMPARE(playlist.status, 200);
    QCOMPARE(playlist.header("content-type"), "application/vnd.apple.mpegurl");
    QVERIFY(playlist.body.startsWith("#EXTM3U"));
    // Picks the first line naming a segment; value(0) gives an empty string when there is none,
    // which the next check reports.
    const QString firstSegment = QString::fromUtf8(playlist.body)
                                     .split(u'\n')
                                     .filter(QRegularExpression(QStringLiteral("^seg-.*\\.ts$")))
                                     .value(0);
    QVERIFY(!firstSegment.isEmpty());
    // Segment names are relative to the playlist. Resolving replaces index.m3u8 at the end and
    // keeps the path parts before it, so the segment is fetched under the playlist's own link.
    const MediaReply segment = fetch(QUrl(liveUrl).resolved(QUrl(firstSegment)).toString());
    QCOMPARE(segment.status, 200);
    QCOMPARE(segment.header("content-type"), "video/mp2t");
    QVERIFY(segment.complete && !segment.body.isEmpty());
}

void TstServerLiveMaterial::liveWithoutStreamHasNoAddress()
{
    const Json answer = call("authLivePlayback", "13800000002",
                             {{"phone", "13800000002"}, {"liveId", "LIVE-CTRL-0613"}});
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    // Having no stream is not an error: the answer succeeds and source is present as an empty
    // object, not null and not an object with a blank address.
    QCOMPARE(answer.at("source"), Json::object());
}

void TstServerLiveMaterial::liveRefused_data()
{
    QTest::addColumn<QString>("account"); // whose session is used; "" for none
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("liveId");
    QTest::addColumn<QString>("code");
    QTest::newRow("planned, not on air")
        << "13800000001" << "13800000001" << "LIVE-MATH-0615" << "LIVE_OFFLINE";
    QTest::newRow("unknown") << "13800000001" << "13800000001" << "LIVE-NONE-0000"
                             << "LIVE_NOT_FOUND";
    QTest::newRow("no live id") << "13800000001" << "13800000001" << "" << "LIVE_NOT_FOUND";
    // 赵一诺 holds 通信原理 but is in no class; the session on air is 27考研通信1班's.
    QTest::newRow("another class's session")
        << "13800000004" << "13800000004" << "LIVE-COMM-0612" << "LIVE_NOT_FOUND";
    // liveWithoutStreamHasNoAddress gets a success for this same session with 13800000002, so the
    // refusal comes from the account. The code is the same as for an unknown id and does not
    // reveal that the session exists.
    QTest::newRow("course not held")
        << "13800000001" << "13800000001" << "LIVE-CTRL-0613" << "LIVE_NOT_FOUND";
    QTest::newRow("another account's phone")
        << "13800000001" << "13800000002" << "LIVE-COMM-0612" << "PHONE_MISMATCH";
    QTest::newRow("no session") << "" << "13800000001" << "LIVE-COMM-0612" << "SESSION_REQUIRED";
}

void TstServerLiveMaterial::liveRefused()
{
    QFETCH(QString, account);
    QFETCH(QString, phone);
    QFETCH(QString, liveId);
    QFETCH(QString, code);
    // The account chooses the session token and the phone goes into the request, which is how a
    // row can pair one user's session with another's phone.
    const Json answer = call("authLivePlayback", account,
                             {{"phone", toStdString(phone)}, {"liveId", toStdString(liveId)}});
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    QVERIFY(hasChinese(textOf(answer, "msg")));
    QVERIFY(!answer.contains("source"));
}

void TstServerLiveMaterial::materialHandouts_data()
{
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    // A null pointer leaves the key out of the request, while "" sends it with an empty value; the
    // rows need both forms.
    const auto request = [](const char *materialId, const char *lessonId, const char *courseId) {
        Json data = {{"phone", "13800000001"}, {"materialId", materialId}};
        if (lessonId)
            data["lessonId"] = lessonId;
        if (courseId)
            data["courseId"] = courseId;
        return data;
    };
    QTest::newRow("PDF of the course") << request("M-COMM-01", nullptr, "C27-COMM")
                                       << "M-COMM-01.pdf" << "通信原理考点精编讲义";
    QTest::newRow("document of a lesson") << request("M-COMM-02", "C27-COMM-L02", "C27-COMM")
                                          << "M-COMM-02.txt" << "傅里叶变换常用公式表";
    QTest::newRow("archive, no placement sent")
        << request("M-COMM-03", nullptr, nullptr) << "M-COMM-03.txt" << "近五年真题与解析合集";
    // Empty placements count as not sent.
    QTest::newRow("empty placements") << request("M-MATH-01", "", "") << "M-MATH-01.pdf"
                                      << "高等数学基础讲义";
}

void TstServerLiveMaterial::materialHandouts()
{
    QFETCH(Json, data);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    const Json answer = call("authMaterial", "13800000001", data);
    QVERIFY2(isTrue(answer, "success"), answer.dump().c_str());
    const QString fileUrl = textOf(answer.at("source"), "fileUrl");
    QCOMPARE(QUrl(fileUrl).fileName(), fileName);

    const MediaReply reply = fetch(fileUrl);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.complete);
    const QByteArray disposition = reply.header("content-disposition");
    // The header carries two names: a plain ASCII one for simple clients and the title as
    // percent-encoded UTF-8, where 通 becomes %E9%80%9A. Only the start of the second is compared,
    // so an extension may follow the title.
    QVERIFY2(disposition.contains("filename=\"" + fileName.toLatin1() + '"'), disposition);
    QVERIFY2(disposition.contains("filename*=UTF-8''" + title.toUtf8().toPercentEncoding()),
             disposition);
    if (fileName.endsWith(".pdf")) {
        QCOMPARE(reply.header("content-type"), "application/pdf");
        QVERIFY(pdfIsConsistent(reply.body));
        QCOMPARE(pdfTitle(reply.body), title);
    } else {
        QCOMPARE(reply.header("content-type"), "text/plain; charset=utf-8");
        // The newline makes the title the whole first line, not just the beginning of a longer
        // one.
        QVERIFY(QString::fromUtf8(reply.body).startsWith(title + u'\n'));
    }
    // The same material gives the same file every time.
    QCOMPARE(fetch(textOf(call("authMaterial", "13800000001", data).at("source"), "fileUrl")).body,
             reply.body);
}

void TstServerLiveMaterial::materialRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown") << "13800000001"
                             << Json{{"phone", "13800000001"}, {"materialId", "M-NONE-01"}}
                             << "MATERIAL_NOT_FOUND";
    // materialHandouts gets M-COMM-02 under C27-COMM-L02, so only the lesson is wrong here. A
    // placement that is sent has to fit the material even when the account holds the course.
    QTest::newRow("another lesson")
        << "13800000001"
        << Json{{"phone", "13800000001"}, {"materialId", "M-COMM-02"}, {"lessonId", "C27-COMM-L01"}}
        << "MATERIAL_NOT_FOUND";
    QTest::newRow("a lesson for a course material")
        << "13800000001"
        << Json{{"phone", "13800000001"}, {"materialId", "M-COMM-01"}, {"lessonId", "C27-COMM-L01"}}
        << "MATERIAL_NOT_FOUND";
    QTest::newRow("another course")
        << "13800000001"
        << Json{{"phone", "13800000001"}, {"materialId", "M-COMM-01"}, {"courseId", "C27-MATH"}}
        << "MATERIAL_NOT_FOUND";
    QTest::newRow("course not held")
        << "13800000001" << Json{{"phone", "13800000001"}, {"materialId", "M-CTRL-01"}}
        << "MATERIAL_NOT_ENTITLED";
    QTest::newRow("entitlement ended")
        << "13800000003" << Json{{"phone", "13800000003"}, {"materialId", "M-MATH-01"}}
        << "MATERIAL_NOT_ENTITLED";
    QTest::newRow("unpublished lesson")
        << "13800000001" << Json{{"phone", "13800000001"}, {"materialId", "M-COMM-04"}}
        << "MATERIAL_NOT_PUBLISHED";
    // Whether a lesson of a course not held is published is not told.
    QTest::newRow("unpublished lesson, course not held")
        << "13800000003" << Json{{"phone", "13800000003"}, {"materialId", "M-COMM-04"}}
        << "MATERIAL_NOT_ENTITLED";
    // The session's own account does receive M-COMM-01 in materialHandouts, so the refusal is due
    // to the phone alone.
    QTest::newRow("another account's phone")
        << "13800000001" << Json{{"phone", "13800000004"}, {"materialId", "M-COMM-01"}}
        << "PHONE_MISMATCH";
    QTest::newRow("no session") << "" << Json{{"phone", "13800000001"}, {"materialId", "M-COMM-01"}}
                                << "SESSION_REQUIRED";
}

void TstServerLiveMaterial::materialRefused()
{
    QFETCH(QString, account);
    QFETCH(Json, data);
    QFETCH(QString, code);
    const Json answer = call("authMaterial", account, data);
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    QVERIFY(hasChinese(textOf(answer, "msg")));
    QVERIFY(!answer.contains("source"));
}

void TstServerLiveMaterial::materialLinksRefused_data()
{
    // Material links are signed with a key derived from the media secret under this label. It has
    // to match what the server derives, or the well-signed row would not get its 200.
    const QByteArray materialSecret = MediaLinkSigner::derivedSecret(m_secret, "material links");
    // Computed once for the whole table, so the rows have 60 seconds to run before the valid links
    // lapse. The expired row takes off 120 and so lies 60 seconds in the past.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 60;
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    // The control row: it shows that the recipe itself is accepted, so the refusals below come
    // from the one part each row changes.
    QTest::newRow("well signed") << signedPath("materials", materialSecret, "M-COMM-01",
                                               "M-COMM-01.pdf", later)
                                 << 200;
    QTest::newRow("expired") << signedPath("materials", materialSecret, "M-COMM-01",
                                           "M-COMM-01.pdf", later - 120)
                             << 403;
    // Signs for M-COMM-03 and then swaps the folder in the finished path, leaving the signature as
    // it was. The slash in the pattern limits the swap to the folder.
    QTest::newRow("another material's signature")
        << signedPath("materials", materialSecret, "M-COMM-03", "M-COMM-01.pdf", later)
               .replace("M-COMM-03/", "M-COMM-01/")
        << 403;
    QTest::newRow("signed with the media secret")
        << signedPath("materials", m_secret, "M-COMM-01", "M-COMM-01.pdf", later) << 403;
    // The playlist exists, as initTestCase checks, so the 403 comes from the signature: a key for
    // materials must not open lessons.
    QTest::newRow("a material link on the media path")
        << signedPath("media", materialSecret, "C27-COMM-L01", "index.m3u8", later) << 403;
    QTest::newRow("unsigned") << QByteArray("/materials/M-COMM-01/M-COMM-01.pdf") << 403;
    // The signature does not cover the file name, so it still holds and the request fails later,
    // on the name: 404 and not 403.
    QTest::newRow("another file name") << signedPath("materials", materialSecret, "M-COMM-01",
                                                     "M-COMM-01.txt", later)
                                       << 404;
    // An encoded slash stays inside its segment: the name is not the material's handout.
    QTest::newRow("out of the folder") << signedPath("materials", materialSecret, "M-COMM-01",
                                                     "..%2F..%2Fserver.sqlite", later)
                                       << 404;
}

void TstServerLiveMaterial::materialLinksRefused()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    const MediaReply reply = fetchPath(path);
    QCOMPARE(reply.status, status);
    // A refusal must not carry the document along with its error status.
    if (status != 200)
        QVERIFY(!reply.body.contains("%PDF"));
}

void TstServerLiveMaterial::materialLinkLifetimeIsTheSetting()
{
    // The path starts with a slash, so section 0 is empty, section 1 is the route and section 2
    // the expiry. Anything that is not a number becomes 0 and fails the comparisons below.
    const auto expiryOf = [](const QString &url) {
        return QUrl(url).path().section(u'/', 2, 2).toLongLong();
    };
    const Json answer = call("authMaterial", "13800000001",
                             {{"phone", "13800000001"}, {"materialId", "M-COMM-01"}});
    const qint64 expiry = expiryOf(textOf(answer.at("source"), "fileUrl"));
    // The clock is read after the answer came, so the difference grows with the delay: a link
    // issued at 1000 expires at 1300, and checked at 1002 it is 2 off. Up to 5 seconds are
    // allowed.
    QVERIFY(qAbs(expiry - (QDateTime::currentSecsSinceEpoch() + materialLinkTtl)) <= 5);

    // A separate server with its own sessions, so it needs its own sign-in; the tokens in m_tokens
    // belong to m_server.
    ServerProcess shortLived;
    QVERIFY2(shortLived.start({"--seed-demo", "--material-link-ttl", "30"}),
             qPrintable(shortLived.errorString()));
    const Json login = shortLived
                           .post({{"action", "loginAppAccount"},
                                  {"phone", "13800000004"},
                                  {"password", "welcome2027"},
                                  {"deviceId", testDevice}})
                           .json;
    const Json shortAnswer = shortLived
                                 .post({{"action", "authMaterial"},
                                        {"sessionToken", login.at("sessionToken")},
                                        {"phone", "13800000004"},
                                        {"materialId", "M-PHYS-02"}})
                                 .json;
    const QString fileUrl = textOf(shortAnswer.at("source"), "fileUrl");
    QVERIFY(qAbs(expiryOf(fileUrl) - (QDateTime::currentSecsSinceEpoch() + 30)) <= 5);
    QCOMPARE(fetchMedia(QUrl(fileUrl), wirePath(fileUrl), shortLived.caFile()).status, 200);

    // Zero, a negative number and a number with a unit must each stop the server from starting,
    // rather than fall back to the default or hand out links that have already expired.
    for (const char *bad : {"0", "-1", "5m"}) {
        ServerProcess refused;
        QVERIFY2(!refused.start({"--material-link-ttl", bad}), bad);
    }
}

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstServerLiveMaterial)
#include "tst_server_live_material.moc"
