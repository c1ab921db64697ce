#include "media/mpv_start_options.h"
#include "media/mpv_video_engine.h"
#include "media/test_media.h"
#include "playback/playback_failure.h"
#include "support/async_test.h"
#include "support/media_file_server.h"
#include "support/test_pki.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::chrono::milliseconds)
Q_DECLARE_METATYPE(MediaFileServer::Tls)

namespace {

// The production preference: on a machine without a GPU the hardware decoder it names is
// missing and mpv must fall back to software decoding by itself. Media servers are verified
// against `caFile` (empty: the system store), as the build's CA is in production.
MpvStartOptions productionOptions(const QString &caFile = TestPki::caFile())
{
    Json options = Json::object();
    options["video.decoders"] = Json::array({"MFT:d3d=11", "D3D11", "DXVA", "CUDA", "hap", "FFmpeg", "dav1d"});
    options["fastSeek"] = false;
    MpvStartOptions start = MpvStartOptions::fromBackendOptions(options);
    start.tlsCaFile = caFile;
    return start;
}

std::unique_ptr<MpvVideoEngine> engineFor(const QUrl &source, const QString &caFile = TestPki::caFile())
{
    return std::make_unique<MpvVideoEngine>(source, productionOptions(caFile));
}

QCoro::Task<QString> failureTextOf(QCoro::Task<> operation)
{
    QString failure;
    try {
        co_await std::move(operation);
    } catch (const VideoEngineError &error) {
        failure = QString::fromStdString(error.what());
    }
    co_return failure;
}

// The operation's error text, empty when it succeeded. QCoro 0.8's waitFor never returns
// when the awaited task throws, so the exception is caught inside a coroutine.
QString failureOf(QCoro::Task<> &&operation)
{
    return awaitTask(failureTextOf(std::move(operation)));
}

// Plays for a stretch of wall time and gives how far the position moved per wall second.
double measuredRate(MpvVideoEngine &engine, std::chrono::milliseconds stretch)
{
    const auto start = engine.position();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(int(stretch.count()));
    return double((engine.position() - start).count()) / double(wall.elapsed());
}

// A loopback HTTP server that answers every request with one status and no body.
class RefusingHttpServer
{
public:
    explicit RefusingHttpServer(QByteArray statusLine)
        : m_statusLine(std::move(statusLine))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 " + m_statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }

private:
    QByteArray m_statusLine;
    QTcpServer m_server;
};

} // namespace

class MpvVideoEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString failure = m_media.make();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void sources_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("mp4") << m_media.mp4();
        QTest::newRow("hls") << m_media.hls();
    }

    void initializeReportsDurationAndSize_data() { sources_data(); }
    void initializeReportsDurationAndSize()
    {
        QFETCH(QUrl, source);
        auto engine = engineFor(source);
        QCOMPARE(failureOf(engine->initialize()), QString());
        QVERIFY(engine->isInitialized());
        QVERIFY2(qAbs(engine->duration().count() - 8000) <= 100, qPrintable(QString::number(engine->duration().count())));
        QCOMPARE(engine->videoSize(), QSize(320, 180));
        QVERIFY(!engine->isPlaying());
        QCOMPARE(engine->errorDescription(), std::nullopt);
    }

    void initializeFailsWithEngineText_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("corrupt") << m_media.corrupt() << "unrecognized file format";
        QTest::newRow("missing") << m_media.missing() << "loading failed";
    }
    void initializeFailsWithEngineText()
    {
        QFETCH(QUrl, source);
        QFETCH(QString, expected);
        auto engine = engineFor(source);
        const QString failure = failureOf(engine->initialize());
        QVERIFY2(failure.startsWith(expected), qPrintable(failure));
        QVERIFY(!engine->isInitialized());
        QCOMPARE(engine->errorDescription(), failure);
    }

    // The failure classifier reads the HTTP status; the signed address must not show.
    void httpRefusalNamesStatusWithoutAddress_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QString>("path");
        QTest::newRow("403 mp4") << QByteArray("403 Forbidden") << "/v/lesson.mp4?sign=SECRET&t=1";
        QTest::newRow("404 hls") << QByteArray("404 Not Found") << "/v/SECRET/index.m3u8";
        QTest::newRow("500 mp4") << QByteArray("500 Internal Server Error") << "/v/lesson.mp4?sign=SECRET";
    }
    void httpRefusalNamesStatusWithoutAddress()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(QString, path);
        RefusingHttpServer server(statusLine);
        auto engine = engineFor(server.url(path));
        const QString failure = failureOf(engine->initialize());
        QVERIFY2(failure.startsWith(QLatin1String("loading failed")), qPrintable(failure));
        QVERIFY2(failure.contains(QString::fromLatin1(statusLine)), qPrintable(failure));
        QVERIFY2(!failure.contains(QLatin1String("SECRET")) && !failure.contains(QLatin1String("127.0.0.1")),
                 qPrintable(failure));
    }

    // Only http(s) addresses with a host reach mpv, whoever asks: the rest fail at once with
    // the refused-address failure, and nothing is read.
    void refusesAddressesThatAreNotNetworkMedia_data()
    {
        QTest::addColumn<QString>("address");
        const QString local = m_media.folder() + QStringLiteral("/clip.mp4");
        QTest::newRow("file") << QUrl::fromLocalFile(local).toString();
        QTest::newRow("bare path") << local;
        QTest::newRow("edl") << QStringLiteral("edl://%1").arg(local);
        QTest::newRow("av") << QStringLiteral("av://lavfi:testsrc");
        QTest::newRow("fd") << QStringLiteral("fd://0");
        QTest::newRow("https without host") << QStringLiteral("https:///clip.mp4");
    }
    void refusesAddressesThatAreNotNetworkMedia()
    {
        QFETCH(QString, address);
        auto engine = engineFor(QUrl(address));
        const QString failure = failureOf(engine->initialize());
        QCOMPARE(failure, MpvVideoEngine::refusedAddressText);
        QCOMPARE(engine->errorDescription(), failure);
        QVERIFY(!engine->isInitialized());
        QVERIFY(hasPlaybackFailureCode(classifyPlaybackFailure(failure), PlaybackFailureCode::urlRejected));
    }

    // The mpv library is loaded when a source opens: without it playing fails with a text of
    // its own (again on a second attempt), and every command is safe on the engine.
    void missingLibraryFailsPlayback()
    {
        MpvStartOptions options = productionOptions();
        options.library = QStringLiteral("libmpv-absent.so.2");
        MpvVideoEngine engine(m_media.mp4(), options);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(failureOf(engine.initialize()), MpvVideoEngine::libraryMissingText);
            QCOMPARE(engine.errorDescription(), MpvVideoEngine::libraryMissingText);
        }
        QVERIFY(!engine.isInitialized());
        engine.play();
        engine.seekTo(1s);
        QCOMPARE(failureOf(engine.setPlaybackSpeed(1.5)), QStringLiteral("the video engine is not available"));
        QCOMPARE(awaitTask(engine.grabFrame(32, 18)), QByteArray());
        engine.dispose();
    }

    // A media server the client does not trust never delivers a picture: neither one with a
    // certificate from another CA, nor one whose certificate the test CA may not vouch for,
    // nor the test CA's when only the system store is trusted. HLS segments on an untrusted
    // server are refused although their playlist is trusted.
    void untrustedServerNeverPlays_data()
    {
        QTest::addColumn<MediaFileServer::Tls>("tls");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caFile");
        QTest::newRow("mp4, another CA") << MediaFileServer::untrustedTls() << "clip.mp4" << TestPki::caFile();
        QTest::newRow("hls, another CA")
            << MediaFileServer::untrustedTls() << "hls/index.m3u8" << TestPki::caFile();
        QTest::newRow("mp4, beyond loopback") << MediaFileServer::outsideTls() << "clip.mp4" << TestPki::caFile();
        QTest::newRow("mp4, system store only") << MediaFileServer::trustedTls() << "clip.mp4" << QString();
    }
    void untrustedServerNeverPlays()
    {
        QFETCH(MediaFileServer::Tls, tls);
        QFETCH(QString, path);
        QFETCH(QString, caFile);
        MediaFileServer server(m_media.folder(), tls);
        QVERIFY(server.start());
        auto engine = engineFor(server.url(path), caFile);

        const QString failure = failureOf(engine->initialize());
        QVERIFY(!failure.isEmpty());
        QVERIFY(!engine->isInitialized());
        QVERIFY2(hasPlaybackFailureCode(classifyPlaybackFailure(failure), PlaybackFailureCode::tls),
                 qPrintable(failure));
        QCOMPARE(server.requestCount(), 0);
    }

    void untrustedSegmentsOfATrustedPlaylistNeverPlay()
    {
        MediaFileServer untrusted(m_media.folder(), MediaFileServer::untrustedTls());
        QVERIFY(untrusted.start());
        QFile original(m_media.folder() + QStringLiteral("/hls/index.m3u8"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray playlist = original.readAll();
        playlist.replace("seg", untrusted.url(QStringLiteral("hls/seg")).toEncoded());
        QFile elsewhere(m_media.folder() + QStringLiteral("/hls/elsewhere.m3u8"));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.write(playlist);
        elsewhere.close();

        auto engine = engineFor(m_media.served(QStringLiteral("hls/elsewhere.m3u8")));
        QVERIFY(!failureOf(engine->initialize()).isEmpty());
        QVERIFY(!engine->isInitialized());
        QCOMPARE(untrusted.requestCount(), 0);
    }

    // This machine has no audio device: playing at all shows the silent fallback.
    void playPauseAndExactSeek_data() { sources_data(); }
    void playPauseAndExactSeek()
    {
        QFETCH(QUrl, source);
        auto engine = engineFor(source);
        awaitTask(engine->initialize());

        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying() && engine->position() > 300ms, 5000);

        engine->pause();
        QTRY_VERIFY(!engine->isPlaying());
        const auto pausedAt = engine->position();
        QTest::qWait(300);
        QCOMPARE(engine->position(), pausedAt);

        for (const auto target : {5300ms, 1700ms}) {
            engine->seekTo(target);
            QTRY_VERIFY_WITH_TIMEOUT(!engine->isBuffering() && qAbs((engine->position() - target).count()) <= 300, 5000);
        }
        QCOMPARE(engine->errorDescription(), std::nullopt);
    }

    void ratesPlayAtTheirSpeed_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<double>("rate");
        for (const double rate : {0.5, 1.0, 1.5, 2.0, 3.0}) {
            QTest::addRow("mp4 %.1f", rate) << m_media.mp4() << rate;
            QTest::addRow("hls %.1f", rate) << m_media.hls() << rate;
        }
    }
    void ratesPlayAtTheirSpeed()
    {
        QFETCH(QUrl, source);
        QFETCH(double, rate);
        auto engine = engineFor(source);
        awaitTask(engine->initialize());
        awaitTask(engine->setPlaybackSpeed(rate));
        QTRY_COMPARE(engine->playbackSpeed(), rate);
        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 100ms, 5000);
        const double measured = measuredRate(*engine, 1200ms);
        QVERIFY2(qAbs(measured - rate) <= 0.2 * rate, qPrintable(QString::number(measured)));
    }

    void refusedRateThrows()
    {
        auto engine = engineFor(m_media.mp4());
        awaitTask(engine->initialize());
        QVERIFY(!failureOf(engine->setPlaybackSpeed(0.0)).isEmpty());
        QCOMPARE(engine->playbackSpeed(), 1.0);
    }

    void grabFrameGivesScaledOpaquePicture()
    {
        auto engine = engineFor(m_media.mp4());
        QVERIFY(awaitTask(engine->grabFrame(160, 90)).isEmpty());
        awaitTask(engine->initialize());

        const QByteArray rgba = awaitTask(engine->grabFrame(160, 90));
        QCOMPARE(rgba.size(), 160 * 90 * 4);
        bool anyBright = false;
        for (qsizetype i = 0; i < rgba.size(); i += 4) {
            QCOMPARE(quint8(rgba[i + 3]), quint8(255));
            anyBright |= quint8(rgba[i]) > 64 || quint8(rgba[i + 1]) > 64 || quint8(rgba[i + 2]) > 64;
        }
        QVERIFY(anyBright);
    }

    void disposeIsFinalAndSafeTwice()
    {
        auto engine = engineFor(m_media.mp4());
        awaitTask(engine->initialize());
        engine->seekTo(2000ms);
        QTRY_VERIFY(!engine->isBuffering() && engine->position() >= 1700ms);

        engine->dispose();
        engine->dispose();
        // The snapshot stays; operations do nothing or fail cleanly.
        QVERIFY(engine->isInitialized());
        QCOMPARE(engine->duration().count() / 1000, 8);
        engine->play();
        engine->seekTo(0ms);
        QVERIFY(awaitTask(engine->grabFrame(16, 9)).isEmpty());
        QVERIFY(!failureOf(engine->setPlaybackSpeed(1.5)).isEmpty());
    }

    // Calls still waiting for mpv get their answer when the engine goes away.
    void disposeAnswersWaitingCalls()
    {
        auto loading = engineFor(m_media.hls());
        auto initializing = loading->initialize();
        loading->dispose();
        QVERIFY(!failureOf(std::move(initializing)).isEmpty());

        auto playing = engineFor(m_media.mp4());
        awaitTask(playing->initialize());
        auto grabbing = playing->grabFrame(160, 90);
        playing.reset();
        QVERIFY(awaitTask(std::move(grabbing)).isEmpty());
    }

    // An address that expires while playing ends the stream early with complaints logged;
    // that is a failure, not the end of the lesson. A stream played to its end is not.
    void endOfStream_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<std::chrono::milliseconds>("startAt");
        QTest::addColumn<QString>("failure");
        QTest::newRow("mp4 to the end") << m_media.mp4() << 6500ms << QString();
        QTest::newRow("hls to the end") << m_media.hls() << 6500ms << QString();
        QTest::newRow("hls broken off") << m_media.hlsMissingSecondHalf() << 3000ms
                                        << "the stream ended early (";
    }
    void endOfStream()
    {
        QFETCH(QUrl, source);
        QFETCH(std::chrono::milliseconds, startAt);
        QFETCH(QString, failure);
        auto engine = engineFor(source);
        awaitTask(engine->initialize());
        engine->seekTo(startAt);
        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > startAt, 5000);
        // mpv pauses at the end of the stream and keeps the last picture.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isPlaying(), 10000);
        if (failure.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(engine->position() > engine->duration() - 300ms);
            QCOMPARE(engine->errorDescription(), std::nullopt);
        } else {
            QTRY_VERIFY(engine->errorDescription().has_value());
            QVERIFY2(engine->errorDescription()->startsWith(failure), qPrintable(*engine->errorDescription()));
            QVERIFY2(engine->errorDescription()->contains(QLatin1String("Failed to open segment")),
                     qPrintable(*engine->errorDescription()));
            QVERIFY(engine->position() < 5000ms);
        }
    }

private:
    TestMedia m_media;
};

QTEST_GUILESS_MAIN(MpvVideoEngineTest)
#include "tst_mpv_video_engine.moc"
