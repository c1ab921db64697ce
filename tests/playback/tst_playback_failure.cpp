/*
 * Checks how a raw failure text becomes one fixed message with a code, and which failures count as
 * worth a retry. Two paths lead to a message: a text that already names a code gets that code's
 * canonical wording, while other texts are matched against patterns and get the raw wording, which
 * differs for some codes. The last test joins both paths by feeding finished messages back in. A
 * text that fits nothing, the empty one included, ends as PLAYBACK_UNKNOWN.
 */
#include "playback/playback_failure.h"

#include <QtTest>

namespace {

// The wording for raw failures (pattern list) and for texts that already name a code.
const QString rejectedRaw = QStringLiteral("播放地址失效或被拒绝，请点重试刷新授权（PLAYBACK_URL_REJECTED）");
// Differs from the raw wording by a single character after 请, so a mix-up of the two constants is
// easy to miss in a failure report.
const QString rejectedCanonical = QStringLiteral("播放地址失效或被拒绝，请重试刷新授权（PLAYBACK_URL_REJECTED）");
const QString timeout = QStringLiteral("视频连接超时，请切换网络后重试（PLAYBACK_TIMEOUT）");
const QString notFoundRaw = QStringLiteral("视频资源不存在或已移除，请联系班主任核对课节（PLAYBACK_NOT_FOUND）");
const QString notFoundCanonical = QStringLiteral("视频资源不存在或已移除，请联系班主任（PLAYBACK_NOT_FOUND）");
const QString tlsRaw = QStringLiteral("视频安全连接失败，请检查设备时间和网络后重试（PLAYBACK_TLS）");
const QString service = QStringLiteral("视频服务暂时不可用，请稍后重试（PLAYBACK_SERVICE）");
const QString network = QStringLiteral("视频网络连接失败，请检查网络（PLAYBACK_NETWORK）");
const QString formatRaw = QStringLiteral("播放器报告格式或解码异常，请重试；持续失败请联系班主任（PLAYBACK_FORMAT）");
const QString formatCanonical = QStringLiteral("播放器报告格式或解码异常，请联系班主任核查（PLAYBACK_FORMAT）");
const QString drmCanonical = QStringLiteral("当前播放器无法承接课节加密播放，请联系班主任（PLAYBACK_DRM_UNAVAILABLE）");
const QString unknown = QStringLiteral("视频播放失败，请重试；持续失败请联系班主任（PLAYBACK_UNKNOWN）");

} // namespace

class TestPlaybackFailure : public QObject
{
    Q_OBJECT
private slots:
    void classifies_data();
    void classifies();
    void retryable_data();
    void retryable();
    void classifyingAMessageAgainKeepsItsCode();
};

void TestPlaybackFailure::classifies_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("status 403") << "HTTP 403 Forbidden" << rejectedRaw;
    QTest::newRow("code name") << "error: PLAYBACK_URL_REJECTED" << rejectedCanonical;
    // Code names are matched without regard to case, as the patterns are, and give the canonical
    // wording.
    QTest::newRow("code name in lower case") << "playback_format" << formatCanonical;
    QTest::newRow("expired") << "Token EXPIRED" << rejectedRaw;
    // The address is redacted first: its digits and words cannot trigger a pattern.
    QTest::newRow("404 inside an address") << "Failed to open https://cdn.example.com/v/404/seg1.ts"
                                           << unknown;
    QTest::newRow("expired inside an address") << "open https://cdn.example.com/a.m3u8?sign=expired"
                                               << unknown;
    QTest::newRow("address ends at a parenthesis")
        << "(https://cdn.example.com/v/404/a.ts) 410 Gone" << notFoundRaw;
    // The 401 belongs to the address and goes with it, while "socket closed" after the bracket
    // survives and decides the result. An address that ran past the bracket would swallow part of
    // the real message.
    QTest::newRow("address ends at a bracket") << "[http://cdn.example.com/401] socket closed" << network;
    // The text fits both the TLS and the timeout patterns, so the order of the checks decides. It
    // matters for retries too: a read timeout is retryable, an SSL error is not.
    QTest::newRow("timeouts come before TLS") << "SSL handshake timed out" << timeout;
    QTest::newRow("socket timeout") << "socket timeout" << timeout;
    QTest::newRow("connection reset") << "Connection reset by peer" << network;
    QTest::newRow("host lookup") << "Host lookup failed" << network;
    QTest::newRow("file not found") << "File not found" << notFoundRaw;
    QTest::newRow("certificate") << "certificate verify failed" << tlsRaw;
    QTest::newRow("tls word") << "tls alert received" << tlsRaw;
    // "tls" must stand as a word of its own; the "v" right after it removes the boundary, so
    // nothing matches.
    QTest::newRow("tls inside a word") << "tlsv1 alert" << unknown;
    QTest::newRow("501 is no service error") << "HTTP error 501" << unknown;
    QTest::newRow("502") << "502 Bad Gateway" << service;
    QTest::newRow("504 at the end") << "gateway answered 504" << service;
    QTest::newRow("decoder, lower case") << "decoder init failed" << formatRaw;
    QTest::newRow("decoder, upper case") << "DECODER INIT FAILED" << formatRaw;
    QTest::newRow("unsupported format") << "Unsupported video format" << formatRaw;
    QTest::newRow("unrecognized input") << "UnrecognizedInputFormat" << formatRaw;
    // Status numbers need a boundary on both sides: here a digit follows 403, in the next rows a
    // letter or an underscore precedes it.
    QTest::newRow("4030 has no boundary after 403") << "status 4030" << unknown;
    QTest::newRow("letter before 403") << "e403" << unknown;
    QTest::newRow("underscore before 403") << "err_403" << unknown;
    // Only ASCII letters, digits and "_" are word characters: a Chinese letter next to the
    // number is a boundary, so the status still counts.
    QTest::newRow("Chinese letter next to 403") << "服务器返回403错误" << rejectedRaw;
    QTest::newRow("empty") << "" << unknown;
    // Only the code is taken from such a text. Its own sentence is dropped and replaced by the
    // canonical one.
    QTest::newRow("encrypted-only refusal")
        << "当前设备或课节加密授权不支持播放，请联系班主任（PLAYBACK_DRM_UNAVAILABLE）" << drmCanonical;
}

void TestPlaybackFailure::classifies()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QCOMPARE(classifyPlaybackFailure(failure), message);
}

void TestPlaybackFailure::retryable_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("retryable");

    // The failure text doubles as the row name, so a failing row identifies its input. The list
    // mixes raw texts with a bare code name, because both forms must lead to the same decision.
    for (const char *failure : {"read timeout", "HTTP 401", "403 Forbidden", "link expired",
                                "bad signature", "500", "502", "503", "504", "network is unreachable",
                                "PLAYBACK_SERVICE"})
        QTest::newRow(failure) << QString::fromLatin1(failure) << true;
    // A retry is refused where the same request would fail again, and also for what is not
    // recognised: 501, odd text and the empty string.
    for (const char *failure : {"404 Not Found", "ssl error", "decoder init failed", "501",
                                "PLAYBACK_DRM_UNAVAILABLE", "something odd", ""})
        QTest::newRow(failure) << QString::fromLatin1(failure) << false;
}

void TestPlaybackFailure::retryable()
{
    QFETCH(QString, failure);
    QFETCH(bool, retryable);
    QCOMPARE(isRetryablePlaybackFailure(failure), retryable);
}

void TestPlaybackFailure::classifyingAMessageAgainKeepsItsCode()
{
    // The diagnostics classify the text already shown: each code keeps its code, now in the
    // canonical wording.
    const QList<std::pair<QString, QString>> rows{
        {rejectedRaw, rejectedCanonical}, {notFoundRaw, notFoundCanonical}, {formatRaw, formatCanonical},
        {timeout, timeout}, {service, service}, {network, network}};
    // The timeout, service and network rows map to themselves because those codes have one wording
    // for both paths.
    for (const auto &[shown, canonical] : rows)
        QCOMPARE(classifyPlaybackFailure(shown), canonical);
    // No canonical TLS wording is listed above, so only the code is compared here.
    QVERIFY(hasPlaybackFailureCode(classifyPlaybackFailure(tlsRaw), PlaybackFailureCode::tls));
    QCOMPARE(classifyPlaybackFailure(unknown), unknown);
}

QTEST_GUILESS_MAIN(TestPlaybackFailure)
#include "tst_playback_failure.moc"
