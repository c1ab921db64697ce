#include "media_client.h"
#include "server/media/media_link_signer.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

using server::MediaLinkSigner;

// Lesson media as the client meets it: authPlayback over HTTPS, then the signed links it
// gives, fetched with and without ranges, refused when forged, expired or escaping the
// media folder, and broken on purpose by the test switches. The demo lessons' short test
// clips come from the make-test-media fixture (VELTRANO_TEST_MEDIA).
class TstServerMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void authPlaybackAnswers_data();
    void authPlaybackAnswers();
    void authPlaybackNeedsASession_data();
    void authPlaybackNeedsASession();
    void signedLinkServesRanges_data();
    void signedLinkServesRanges();
    void contentTypes_data();
    void contentTypes();
    void refusedLinks_data();
    void refusedLinks();
    void nothingOutsideTheMediaFolder_data();
    void nothingOutsideTheMediaFolder();
    void symbolicLinkOutOfTheMediaFolderIsRefused();
    void hlsSegmentsAreSignedByThePlaylistLink();
    void lessonsCarryTheirCoverLinks();
    void coverLinkOpensNothingElse_data();
    void coverLinkOpensNothingElse();
    void linkLifetimeIsTheSetting();
    void faultSwitches_data();
    void faultSwitches();
    void stallSendsHeadersAndNoBody();
    void largeFileIsStreamedNotHeldInMemory();
    void faultSwitchRejectsBadArguments_data();
    void faultSwitchRejectsBadArguments();
    void faultSwitchNeedsTheTestFlag();
    void logHoldsNoLinkSecrets();

private:
    Json authorise(const QString &lessonId, const QString &token);
    MediaReply fetch(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                     int limitMs = 20'000) const;
    MediaReply fetchSigned(const QString &folder, const QString &file, qint64 expiresAtSec,
                           const QByteArray &secret) const;
    QString signIn(const char *phone, const char *password);
    void setFault(const char *lessonId, const char *fault, const char *format);

    static constexpr const char *testLesson = "C27-COMM-L01";
    QTemporaryDir m_dir;
    QByteArray m_secret = "test-media-secret-0123456789abcdef";
    QString m_secretFile;
    ServerProcess m_server;
    QString m_token;
};

namespace {

QString mediaDir() { return qEnvironmentVariable("VELTRANO_TEST_MEDIA"); }

QByteArray mediaFile(const QString &lessonId, const QString &file)
{
    QFile media(mediaDir() + u'/' + lessonId + u'/' + file);
    return media.open(QIODevice::ReadOnly) ? media.readAll() : QByteArray();
}

QByteArray garbled(QByteArray bytes)
{
    for (char &byte : bytes)
        byte = char(byte ^ 0x5A);
    return bytes;
}

bool hasChinese(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

// The account and lesson of every stored play session, "phone/lessonId".
QStringList playSessionOwner(const TestDatabase &database, const QString &playSessionId)
{
    return database.columnOne(QStringLiteral("SELECT a.phone || '/' || l.lesson_id FROM play_sessions p"
                                             " JOIN accounts a ON a.id = p.account_ref"
                                             " JOIN lessons l ON l.id = p.lesson_ref"
                                             " WHERE p.play_session_id = ?"),
                              {playSessionId});
}

// The resident memory of a process in KiB, from /proc.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QStringList serverArguments(const QString &secretFile)
{
    return {"--seed-demo", "--media-dir", mediaDir(), "--media-secret-file", secretFile};
}

} // namespace

void TstServerMedia::initTestCase()
{
    QVERIFY2(QFile::exists(mediaDir() + "/" + testLesson + "/lesson.mp4"),
             "test media missing: run the make-test-media fixture");
    m_secretFile = m_dir.filePath("media-secret");
    QFile secret(m_secretFile);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(m_secret + '\n');
    secret.close();
    QVERIFY2(m_server.start(serverArguments(m_secretFile) << "--enable-test-actions"),
             qPrintable(m_server.errorString()));
    m_token = signIn("13800000001", "study2027");
    QVERIFY(!m_token.isEmpty());
}

QString TstServerMedia::signIn(const char *phone, const char *password)
{
    const Json answer = m_server
                            .post({{"action", "loginAppAccount"},
                                   {"phone", phone},
                                   {"password", password},
                                   {"deviceId", "DV00C0FFEE00C0FFEE"},
                                   {"deviceName", "Veltrano Student App"},
                                   {"platform", "windows"}})
                            .json;
    return textOf(answer, "sessionToken");
}

Json TstServerMedia::authorise(const QString &lessonId, const QString &token)
{
    return m_server
        .post({{"action", "authPlayback"},
               {"sessionToken", toStdString(token)},
               {"requestId", "r-auth"},
               {"appVersion", "1.1.15"},
               {"phone", "13800000001"},
               {"lessonId", toStdString(lessonId)},
               {"deviceId", "DV00C0FFEE00C0FFEE"},
               {"deviceName", "Veltrano Student App"},
               {"platform", "windows"}})
        .json;
}

MediaReply TstServerMedia::fetch(const QString &url,
                                 const QList<QPair<QByteArray, QByteArray>> &headers,
                                 int limitMs) const
{
    return fetchMedia(QUrl(url), wirePath(url), m_server.caFile(), headers, limitMs);
}

MediaReply TstServerMedia::fetchSigned(const QString &folder, const QString &file,
                                       qint64 expiresAtSec, const QByteArray &secret) const
{
    const QByteArray path = "/media/" + QByteArray::number(expiresAtSec) + '/'
        + MediaLinkSigner::signature(secret, folder, expiresAtSec) + '/' + folder.toUtf8() + '/'
        + file.toUtf8();
    return fetchMedia(m_server.endpoint(), path, m_server.caFile());
}

void TstServerMedia::setFault(const char *lessonId, const char *fault, const char *format)
{
    const Json answer = m_server
                            .post({{"action", "setMediaFault"},
                                   {"lessonId", lessonId},
                                   {"fault", fault},
                                   {"format", format}})
                            .json;
    QVERIFY(isTrue(answer, "success"));
}

void TstServerMedia::authPlaybackAnswers_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("code");      // "" for success
    QTest::addColumn<QString>("addresses"); // which of mp4, hls, drm are given
    QTest::addColumn<QString>("subtitle");  // the subtitle file, "" for none
    QTest::addColumn<bool>("drmOnly");

    QTest::newRow("MP4 with HLS backup, WebVTT")
        << "13800000001" << "C27-COMM-L01" << "" << "mp4 hls" << "subtitle.vtt" << false;
    QTest::newRow("MP4 with HLS backup, SRT")
        << "13800000001" << "C27-COMM-L02" << "" << "mp4 hls" << "subtitle.srt" << false;
    QTest::newRow("HLS only") << "13800000001" << "C27-COMM-L03" << "" << "hls" << "" << false;
    QTest::newRow("MP4 with HLS backup, ASS")
        << "13800000001" << "C27-COMM-L04" << "" << "mp4 hls" << "subtitle.ass" << false;
    QTest::newRow("encrypted only") << "13800000001" << "C27-COMM-L05" << "" << "hls drm" << ""
                                    << true;
    QTest::newRow("nothing published") << "13800000001" << "C27-COMM-L06" << "" << "" << ""
                                       << false;
    QTest::newRow("second course") << "13800000001" << "C27-MATH-L01" << "" << "mp4 hls"
                                   << "subtitle.srt" << false;
    QTest::newRow("newer client needed") << "13800000001" << "C27-COMM-L08"
                                         << "APP_UPDATE_REQUIRED" << "" << "" << false;
    QTest::newRow("unpublished lesson") << "13800000001" << "C27-COMM-L07" << "LESSON_NOT_FOUND"
                                        << "" << "" << false;
    QTest::newRow("unknown lesson") << "13800000001" << "C27-NONE-L01" << "LESSON_NOT_FOUND" << ""
                                    << "" << false;
    QTest::newRow("course not held") << "13800000001" << "C27-CTRL-L01" << "LESSON_NOT_ENTITLED"
                                     << "" << "" << false;
    QTest::newRow("entitlement ended") << "13800000003" << "C27-MATH-L01"
                                       << "LESSON_NOT_ENTITLED" << "" << "" << false;
}

void TstServerMedia::authPlaybackAnswers()
{
    QFETCH(QString, phone);
    QFETCH(QString, lessonId);
    QFETCH(QString, code);
    QFETCH(QString, addresses);
    QFETCH(QString, subtitle);
    QFETCH(bool, drmOnly);

    const QString token = phone == "13800000001" ? m_token : signIn("13800000003", "physics2027");
    const Json answer = authorise(lessonId, token);
    if (!code.isEmpty()) {
        QCOMPARE(answer.at("success"), false);
        QCOMPARE(textOf(answer, "code"), code);
        QVERIFY(hasChinese(textOf(answer, "msg")));
        QCOMPARE(answer.contains("source"), false);
        QCOMPARE(textOf(answer, "downloadUrl").startsWith("https://"),
                 code == "APP_UPDATE_REQUIRED");
        return;
    }

    QVERIFY(isTrue(answer, "success"));
    const Json &source = answer.at("source");
    const QString origin = m_server.endpoint().adjusted(QUrl::RemovePath).toString();
    const QStringList expected = addresses.split(u' ', Qt::SkipEmptyParts);
    const QList<std::pair<const char *, QString>> keys = {
        {"mp4Url", "mp4"}, {"hlsUrl", "hls"}, {"drmUrl", "drm"}};
    for (const auto &[key, name] : keys) {
        const QString url = textOf(source, key);
        QVERIFY2(url.isEmpty() != expected.contains(name), key);
        if (!url.isEmpty())
            QVERIFY2(url.startsWith(origin + "/media/") && url.contains("/" + lessonId + "/"),
                     qPrintable(url));
    }
    QCOMPARE(QUrl(textOf(source, "subtitleUrl")).fileName(), subtitle);
    QCOMPARE(answer.at("drmOnly"), drmOnly);
    QCOMPARE(answer.at("drmProtected"), drmOnly);

    // A play session for every play that has something to play, stored for its account.
    const QString playSessionId = textOf(answer, "playSessionId");
    if (expected.isEmpty()) {
        QVERIFY(playSessionId.isEmpty());
        return;
    }
    QVERIFY(playSessionId.size() >= 16);
    QCOMPARE(playSessionOwner(m_server.database(), playSessionId),
             QStringList{phone + u'/' + lessonId});
    QVERIFY(textOf(authorise(lessonId, token), "playSessionId") != playSessionId);
}

void TstServerMedia::authPlaybackNeedsASession_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown token") << QString(64, u'a') << "SESSION_INVALID";
    QTest::newRow("no token") << "" << "SESSION_REQUIRED";
}

void TstServerMedia::authPlaybackNeedsASession()
{
    QFETCH(QString, token);
    QFETCH(QString, code);
    const Json answer = authorise(testLesson, token);
    QCOMPARE(answer.at("success"), false);
    QCOMPARE(textOf(answer, "code"), code);
    QCOMPARE(answer.contains("source"), false);
}

void TstServerMedia::signedLinkServesRanges_data()
{
    QTest::addColumn<QByteArray>("range"); // "" for none
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last"); // -1: the file's last byte
    const qint64 size = mediaFile(testLesson, "lesson.mp4").size();

    QTest::newRow("whole file") << QByteArray() << 200 << 0ll << -1ll;
    QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << 0ll << 99ll;
    QTest::newRow("from the middle to the end") << QByteArray("bytes=100000-") << 206 << 100000ll
                                                << -1ll;
    QTest::newRow("last bytes") << QByteArray("bytes=-500") << 206 << size - 500 << -1ll;
    QTest::newRow("beyond the end") << QByteArray("bytes=" + QByteArray::number(size) + "-")
                                    << 416 << 0ll << 0ll;
}

void TstServerMedia::signedLinkServesRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const QByteArray file = mediaFile(testLesson, "lesson.mp4");
    QVERIFY(!file.isEmpty());
    if (last < 0)
        last = file.size() - 1;

    const QString mp4Url = textOf(authorise(testLesson, m_token).at("source"), "mp4Url");
    const MediaReply reply = fetch(mp4Url, range.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{}
                                                           : QList<QPair<QByteArray, QByteArray>>{
                                                                 {"Range", range}});
    QCOMPARE(reply.status, status);
    const QByteArray size = QByteArray::number(file.size());
    if (status == 416) {
        QCOMPARE(reply.header("content-range"), "bytes */" + size);
        return;
    }
    QVERIFY(reply.complete);
    QCOMPARE(reply.header("accept-ranges"), "bytes");
    QCOMPARE(reply.header("content-type"), "video/mp4");
    QCOMPARE(reply.body.size(), last - first + 1);
    QVERIFY(reply.body == file.mid(first, last - first + 1));
    QCOMPARE(reply.header("content-range"),
             status == 206 ? "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                     + '/' + size
                           : QByteArray());
}

void TstServerMedia::contentTypes_data()
{
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("playlist") << "C27-COMM-L01" << "index.m3u8"
                              << QByteArray("application/vnd.apple.mpegurl");
    QTest::newRow("segment") << "C27-COMM-L01" << "seg-000.ts" << QByteArray("video/mp2t");
    QTest::newRow("WebVTT") << "C27-COMM-L01" << "subtitle.vtt"
                            << QByteArray("text/vtt; charset=utf-8");
    QTest::newRow("SRT") << "C27-COMM-L02" << "subtitle.srt"
                         << QByteArray("application/x-subrip; charset=utf-8");
    QTest::newRow("ASS") << "C27-COMM-L04" << "subtitle.ass"
                         << QByteArray("text/x-ssa; charset=utf-8");
}

void TstServerMedia::contentTypes()
{
    QFETCH(QString, lessonId);
    QFETCH(QString, file);
    QFETCH(QByteArray, contentType);
    const MediaReply reply =
        fetchSigned(lessonId, file, QDateTime::currentSecsSinceEpoch() + 60, m_secret);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), contentType);
    QVERIFY(reply.body == mediaFile(lessonId, file));
}

void TstServerMedia::refusedLinks_data()
{
    QTest::addColumn<QByteArray>("path");
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
    const qint64 earlier = QDateTime::currentSecsSinceEpoch() - 5;
    const auto link = [this](qint64 expiresAt, const QByteArray &signature, const char *folder) {
        return "/media/" + QByteArray::number(expiresAt) + '/' + signature + '/' + folder
            + "/lesson.mp4";
    };
    const QByteArray good = MediaLinkSigner::signature(m_secret, testLesson, later);
    QByteArray flipped = good;
    flipped[0] = flipped[0] == 'a' ? 'b' : 'a';

    QTest::newRow("expired") << link(earlier, MediaLinkSigner::signature(m_secret, testLesson, earlier),
                                     testLesson);
    QTest::newRow("one digit of the signature wrong") << link(later, flipped, testLesson);
    QTest::newRow("signed by another secret")
        << link(later, MediaLinkSigner::signature("another secret 0123456789", testLesson, later),
                testLesson);
    QTest::newRow("expiry moved") << link(later + 1, good, testLesson);
    QTest::newRow("another lesson's signature") << link(later, good, "C27-COMM-L02");
    QTest::newRow("upper-case signature") << link(later, good.toUpper(), testLesson);
    QTest::newRow("signature left empty") << link(later, "-", testLesson);
    QTest::newRow("no expiry and no signature") << QByteArray("/media/C27-COMM-L01/lesson.mp4");
    QTest::newRow("expiry not a number") << QByteArray("/media/soon/" + good + "/" + testLesson
                                                       + "/lesson.mp4");
}

void TstServerMedia::refusedLinks()
{
    QFETCH(QByteArray, path);
    const MediaReply reply = fetchMedia(m_server.endpoint(), path, m_server.caFile());
    QCOMPARE(reply.status, 403);
    QVERIFY(!reply.body.contains("ftyp"));
}

void TstServerMedia::nothingOutsideTheMediaFolder_data()
{
    // Each name is signed correctly, so only the folder check stands in the way.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("parent folder") << ".." << QByteArray("tst_server_media");
    QTest::newRow("encoded parent in the file") << testLesson << QByteArray("..%2F..%2Fca.pem");
    QTest::newRow("encoded slash in the folder") << "C27-COMM-L01/.." << QByteArray("index.m3u8");
    QTest::newRow("hidden stamp file") << testLesson << QByteArray(".stamp");
    QTest::newRow("unserved extension") << testLesson << QByteArray("lesson.mp4.part");
    QTest::newRow("absolute path") << testLesson << QByteArray("%2Fetc%2Fpasswd");
}

void TstServerMedia::nothingOutsideTheMediaFolder()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, file);
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
    const QByteArray path = "/media/" + QByteArray::number(later) + '/'
        + MediaLinkSigner::signature(m_secret, folder, later) + '/'
        + QUrl::toPercentEncoding(folder) + '/' + file;
    const MediaReply reply = fetchMedia(m_server.endpoint(), path, m_server.caFile());
    QVERIFY2(reply.status == 403 || reply.status == 404, qPrintable(QString::number(reply.status)));
    QVERIFY(reply.body.size() < 100);
}

void TstServerMedia::symbolicLinkOutOfTheMediaFolderIsRefused()
{
    QTemporaryDir media;
    QVERIFY(QDir(media.path()).mkpath("C27-COMM-L01"));
    QVERIFY(QFile::link(m_server.caFile(), media.filePath("C27-COMM-L01/lesson.mp4")));
    ServerProcess server;
    QVERIFY2(server.start({"--media-dir", media.path(), "--media-secret-file", m_secretFile}),
             qPrintable(server.errorString()));
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
    const QByteArray path = "/media/" + QByteArray::number(later) + '/'
        + MediaLinkSigner::signature(m_secret, testLesson, later) + "/C27-COMM-L01/lesson.mp4";
    const MediaReply reply = fetchMedia(server.endpoint(), path, server.caFile());
    QCOMPARE(reply.status, 404);
    QVERIFY(!reply.body.contains("CERTIFICATE"));
}

void TstServerMedia::hlsSegmentsAreSignedByThePlaylistLink()
{
    const QString hlsUrl = textOf(authorise("C27-COMM-L03", m_token).at("source"), "hlsUrl");
    const MediaReply playlist = fetch(hlsUrl);
    QCOMPARE(playlist.status, 200);
    QVERIFY(playlist.body.startsWith("#EXTM3U"));

    int segments = 0;
    for (const QByteArray &line : playlist.body.split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QString segmentUrl = QUrl(hlsUrl).resolved(QUrl(QString::fromUtf8(line.trimmed()))).toString();
        const MediaReply segment = fetch(segmentUrl);
        QCOMPARE(segment.status, 200);
        QCOMPARE(segment.header("content-type"), "video/mp2t");
        QVERIFY(segment.complete);
        QCOMPARE(segment.body.at(0), char(0x47)); // MPEG-TS sync byte
        ++segments;
    }
    QVERIFY(segments >= 2);
}

namespace {

// The cover link of every lesson of a course list answer, by lesson id.
QHash<QString, QString> coversOf(const Json &answer)
{
    QHash<QString, QString> covers;
    for (const Json &course : answer.value("courses", Json::array())) {
        for (const Json &lesson : course.value("lessons", Json::array()))
            covers.insert(textOf(lesson, "id"), textOf(lesson.value("asset", Json::object()), "coverUrl"));
    }
    return covers;
}

} // namespace

// Both course lists (the sign-in answer and listMyCourses) give each lesson with a cover in
// the media folder a signed link to it, and the others none.
void TstServerMedia::lessonsCarryTheirCoverLinks()
{
    const Json resumed = m_server
                             .post({{"action", "resumeAppSession"},
                                    {"sessionToken", toStdString(m_token)},
                                    {"deviceId", "DV00C0FFEE00C0FFEE"},
                                    {"deferLearningStats", true}})
                             .json;
    const Json listed = m_server.post({{"action", "listMyCourses"}, {"sessionToken", toStdString(m_token)}}).json;
    for (const Json &answer : {resumed, listed}) {
        const QHash<QString, QString> covers = coversOf(answer);
        const QString cover = covers.value(QStringLiteral("C27-COMM-L01"));
        QVERIFY2(cover.startsWith(m_server.endpoint().toString(QUrl::RemovePath) + "/covers/"), qPrintable(cover));
        QVERIFY(cover.endsWith(QStringLiteral("/C27-COMM-L01/cover.jpg")));
        const MediaReply picture = fetch(cover);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.header("content-type"), "image/jpeg");
        QCOMPARE(picture.body, mediaFile("C27-COMM-L01", "cover.jpg"));
        QVERIFY(picture.body.startsWith("\xFF\xD8")); // a JPEG
        // The test media leaves out C27-COMM-L06: no cover to link to.
        QVERIFY(covers.contains(QStringLiteral("C27-COMM-L06")));
        QCOMPARE(covers.value(QStringLiteral("C27-COMM-L06")), QString());
    }
    // Each route opens its own files: a playback link does not open the cover.
    const QString mp4Url = textOf(authorise(testLesson, m_token).at("source"), "mp4Url");
    QCOMPARE(fetch(QUrl(mp4Url).resolved(QUrl("cover.jpg")).toString()).status, 404);
}

// A cover link is handed out with every course list, without a play authorisation: it
// opens the cover and nothing else of the lesson's folder, also for lessons that
// authPlayback refuses (encrypted only, update required), and its signature opens nothing
// on the media route.
void TstServerMedia::coverLinkOpensNothingElse_data()
{
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("from"); // replaced in the cover link ...
    QTest::addColumn<QString>("to");   // ... by this

    for (const char *lesson : {"C27-COMM-L01", "C27-COMM-L05", "C27-COMM-L08"}) {
        for (const char *file : {"lesson.mp4", "index.m3u8", "seg-000.ts"}) {
            QTest::addRow("%s %s", lesson, file) << lesson << "/cover.jpg" << u'/' + QString::fromLatin1(file);
        }
    }
    QTest::newRow("subtitle") << "C27-COMM-L01" << "/cover.jpg" << "/subtitle.vtt";
    QTest::newRow("cover signature on the media route") << "C27-COMM-L01" << "/covers/" << "/media/";
    QTest::newRow("another lesson's cover") << "C27-COMM-L01" << "/C27-COMM-L01/" << "/C27-COMM-L02/";
}

void TstServerMedia::coverLinkOpensNothingElse()
{
    QFETCH(QString, lessonId);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QVERIFY(!mediaFile(lessonId, "lesson.mp4").isEmpty());
    const Json listed = m_server.post({{"action", "listMyCourses"}, {"sessionToken", toStdString(m_token)}}).json;
    const QString cover = coversOf(listed).value(lessonId);
    QCOMPARE(fetch(cover).status, 200);

    QString other = cover;
    other.replace(from, to);
    QVERIFY(other != cover);
    const MediaReply reply = fetch(other);
    QVERIFY2(reply.status == 403 || reply.status == 404, qPrintable(QString::number(reply.status)));
    QVERIFY(reply.body.size() < 100);
}

void TstServerMedia::linkLifetimeIsTheSetting()
{
    const auto expiryOf = [](const QString &url) {
        return QUrl(url).path().section(u'/', 2, 2).toLongLong();
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 defaultExpiry = expiryOf(textOf(authorise(testLesson, m_token).at("source"), "mp4Url"));
    QVERIFY(qAbs(defaultExpiry - (now + 2 * 60 * 60)) <= 5);

    ServerProcess shortLived;
    QVERIFY2(shortLived.start({"--seed-demo", "--media-dir", mediaDir(), "--media-link-ttl", "30"}),
             qPrintable(shortLived.errorString()));
    const Json login = shortLived
                           .post({{"action", "loginAppAccount"},
                                  {"phone", "13800000004"},
                                  {"password", "welcome2027"},
                                  {"deviceId", "DV00C0FFEE00C0FFEE"}})
                           .json;
    const Json answer = shortLived
                            .post({{"action", "authPlayback"},
                                   {"sessionToken", login.at("sessionToken")},
                                   {"appVersion", "1.1.15"},
                                   {"lessonId", testLesson}})
                            .json;
    const QString mp4Url = textOf(answer.at("source"), "mp4Url");
    QVERIFY(qAbs(expiryOf(mp4Url) - (QDateTime::currentSecsSinceEpoch() + 30)) <= 5);
    // Made with a random secret of its own: the link works there and nowhere else.
    QCOMPARE(fetchMedia(QUrl(mp4Url), wirePath(mp4Url), shortLived.caFile(),
                        {{"Range", "bytes=0-9"}})
                 .status,
             206);
    QCOMPARE(fetch(m_server.endpoint().adjusted(QUrl::RemovePath).toString() + wirePath(mp4Url),
                   {{"Range", "bytes=0-9"}})
                 .status,
             403);
}

void TstServerMedia::faultSwitches_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("garbled");

    QTest::newRow("MP4 not found") << "404" << "mp4" << "lesson.mp4" << 404 << false;
    QTest::newRow("MP4 fault leaves HLS alone") << "404" << "mp4" << "index.m3u8" << 200 << false;
    QTest::newRow("HLS server error on the playlist")
        << "500" << "hls" << "index.m3u8" << 500 << false;
    QTest::newRow("HLS server error on a segment") << "500" << "hls" << "seg-001.ts" << 500 << false;
    QTest::newRow("corrupt MP4") << "corrupt" << "mp4" << "lesson.mp4" << 200 << true;
    QTest::newRow("corrupt HLS keeps the playlist") << "corrupt" << "hls" << "index.m3u8" << 200
                                                    << false;
    QTest::newRow("corrupt HLS segment") << "corrupt" << "hls" << "seg-000.ts" << 200 << true;
    QTest::newRow("subtitle not found") << "404" << "subtitle" << "subtitle.ass" << 404 << false;
    QTest::newRow("all formats") << "500" << "all" << "subtitle.ass" << 500 << false;
}

void TstServerMedia::faultSwitches()
{
    QFETCH(QString, fault);
    QFETCH(QString, format);
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(bool, garbled);
    const QString lessonId = "C27-COMM-L04";
    const QString mp4Url = textOf(authorise(lessonId, m_token).at("source"), "mp4Url");
    const QString url = QUrl(mp4Url).resolved(QUrl(file)).toString();

    setFault("C27-COMM-L04", qPrintable(fault), qPrintable(format));
    const MediaReply broken = fetch(url);
    setFault("C27-COMM-L04", "", "all");
    const MediaReply mended = fetch(url);

    QCOMPARE(broken.status, status);
    const QByteArray original = mediaFile(lessonId, file);
    if (status == 200)
        QVERIFY(broken.body == (garbled ? ::garbled(original) : original));
    QCOMPARE(mended.status, 200);
    QVERIFY(mended.body == original);
}

void TstServerMedia::stallSendsHeadersAndNoBody()
{
    const QString mp4Url = textOf(authorise("C27-COMM-L02", m_token).at("source"), "mp4Url");
    setFault("C27-COMM-L02", "stall", "mp4");
    // The limit only bounds the test's own wait; the server never sends the body.
    const MediaReply stalled = fetch(mp4Url, {}, 1500);
    setFault("C27-COMM-L02", "", "all");

    QCOMPARE(stalled.status, 200);
    QCOMPARE(stalled.header("content-length").toLongLong(),
             mediaFile("C27-COMM-L02", "lesson.mp4").size());
    QVERIFY(stalled.body.isEmpty());
    QVERIFY(!stalled.complete);
    QCOMPARE(fetch(mp4Url, {{"Range", "bytes=0-3"}}).status, 206);
}

void TstServerMedia::largeFileIsStreamedNotHeldInMemory()
{
    // 512 MiB that take no disk space (a sparse file reads as zeros).
    constexpr qint64 size = 512LL * 1024 * 1024;
    QTemporaryDir media;
    QVERIFY(QDir(media.path()).mkpath(testLesson));
    QFile large(media.filePath(QStringLiteral("%1/lesson.mp4").arg(testLesson)));
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(size));
    large.close();
    ServerProcess server;
    QVERIFY2(server.start({"--media-dir", media.path(), "--media-secret-file", m_secretFile}),
             qPrintable(server.errorString()));
    const qint64 residentBefore = residentKiB(server.processId());

    // A player that asks for the whole file, takes its first MiB and then reads no more.
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(server.caFile());
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(server.endpoint().host(), quint16(server.endpoint().port()));
    QVERIFY(socket.waitForEncrypted(20'000));
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 600;
    socket.write("GET /media/" + QByteArray::number(expiresAt) + '/'
                 + MediaLinkSigner::signature(m_secret, testLesson, expiresAt) + '/' + testLesson
                 + "/lesson.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray received;
    while (received.size() < 1024 * 1024 && socket.waitForReadyRead(20'000))
        received += socket.readAll();
    QVERIFY(received.startsWith("HTTP/1.1 200"));
    QVERIFY(received.contains("Content-Length: " + QByteArray::number(size) + "\r\n"));
    QVERIFY(received.size() >= 1024 * 1024);

    const qint64 growthKiB = residentKiB(server.processId()) - residentBefore;
    QVERIFY2(growthKiB < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
}

void TstServerMedia::faultSwitchRejectsBadArguments_data()
{
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("format");
    QTest::newRow("unknown fault") << testLesson << "503" << "mp4";
    QTest::newRow("unknown format") << testLesson << "404" << "dash";
    QTest::newRow("no lesson") << "" << "404" << "mp4";
}

void TstServerMedia::faultSwitchRejectsBadArguments()
{
    QFETCH(QString, lessonId);
    QFETCH(QString, fault);
    QFETCH(QString, format);
    const Json answer = m_server
                            .post({{"action", "setMediaFault"},
                                   {"lessonId", toStdString(lessonId)},
                                   {"fault", toStdString(fault)},
                                   {"format", toStdString(format)}})
                            .json;
    QCOMPARE(textOf(answer, "code"), "INVALID_ARGUMENT");
}

void TstServerMedia::faultSwitchNeedsTheTestFlag()
{
    ServerProcess plain;
    QVERIFY2(plain.start({"--media-dir", mediaDir(), "--media-secret-file", m_secretFile}),
             qPrintable(plain.errorString()));
    const Json answer = plain
                            .post({{"action", "setMediaFault"},
                                   {"lessonId", testLesson},
                                   {"fault", "404"},
                                   {"format", "all"}})
                            .json;
    QCOMPARE(textOf(answer, "code"), "UNKNOWN_ACTION");
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 600;
    const QByteArray path = "/media/" + QByteArray::number(later) + '/'
        + MediaLinkSigner::signature(m_secret, testLesson, later) + '/' + testLesson + "/index.m3u8";
    QCOMPARE(fetchMedia(plain.endpoint(), path, plain.caFile()).status, 200);
}

void TstServerMedia::logHoldsNoLinkSecrets()
{
    const Json answer = authorise(testLesson, m_token);
    const QString mp4Url = textOf(answer.at("source"), "mp4Url");
    QCOMPARE(fetch(mp4Url, {{"Range", "bytes=0-9"}}).status, 206);
    const QString signature = QUrl(mp4Url).path().section(u'/', 3, 3);
    QCOMPARE(signature.size(), 64);

    const QString log = m_server.standardError();
    QVERIFY(log.contains("media lesson=C27-COMM-L01 file=lesson.mp4 status=206"));
    QVERIFY(log.contains("action=authPlayback"));
    QVERIFY(!log.contains(signature));
    QVERIFY(!log.contains(QString::fromLatin1(m_secret)));
    QVERIFY(!log.contains(m_token));
    QVERIFY(!log.contains(textOf(answer, "playSessionId")));
}

QTEST_GUILESS_MAIN(TstServerMedia)
#include "tst_server_media.moc"
