/*
 * Checks how a JSON answer to a playback authorisation request is read, and the texts, labels and
 * addresses derived from it. A successful answer goes through PlaybackSource::fromAnswer, which
 * settles the play, stream and backup addresses, the encrypted-only flag and the session id; a
 * refusal goes through the two authRefusal functions. The request sent beforehand is compared as
 * text, since its key order counts. The backup choice, the status label and the HLS test are also
 * called directly, to reach cases that are awkward to express as a whole answer.
 */
#include "playback/playback_source.h"

#include <QtTest>

namespace {

Json json(const char *text)
{
    return Json::parse(text);
}

// Compared as text, so that a key out of order shows in the failure.
QByteArray dumped(const Json &value)
{
    return dumpJson(value);
}

} // namespace

// Lets the struct travel through a QVariant, which is how Qt Test stores a table column and how
// QFETCH gets it back.
Q_DECLARE_METATYPE(SourceStatusInputs)

class TestPlaybackSource : public QObject
{
    Q_OBJECT
private slots:
    void readsAnswer_data();
    void readsAnswer();
    void backupNeedsADistinctWebAddress_data();
    void backupNeedsADistinctWebAddress();
    void authRequestKeepsProtocolOrder();
    void refusalText_data();
    void refusalText();
    void refusalOffersUpdateAddressOnlyForUpdateCode();
    void sourceStatusLabel_data();
    void sourceStatusLabel();
    void hlsAddress_data();
    void hlsAddress();
};

void TestPlaybackSource::readsAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("playUrl");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<QString>("backupUrl");
    QTest::addColumn<bool>("drmOnly");
    QTest::addColumn<QString>("playSessionId");

    const QString mp4 = QStringLiteral("https://m.example/a.mp4");
    const QString hls = QStringLiteral("https://m.example/a.m3u8");
    const QString drm = QStringLiteral("https://m.example/drm.m3u8");

    // The one HLS address serves as both play and stream address. A backup equal to the address
    // already playing would be no help, so it stays empty.
    QTest::newRow("HLS only: no backup")
        << R"({"source":{"hlsUrl":"https://m.example/a.m3u8"},"playSessionId":"p1"})" << hls << hls
        << "" << false << "p1";
    // Also shows that blanks around an address are trimmed before it is used or compared.
    QTest::newRow("MP4 first, HLS in reserve")
        << R"({"source":{"mp4Url":" https://m.example/a.mp4 ","hlsUrl":"https://m.example/a.m3u8"}})"
        << mp4 << hls << hls << false << "";
    QTest::newRow("same address twice: no backup")
        << R"({"source":{"mp4Url":"https://m.example/a.mp4","hlsUrl":"https://m.example/a.mp4"}})"
        << mp4 << mp4 << "" << false << "";
    QTest::newRow("protected: no backup")
        << R"({"source":{"mp4Url":"https://m.example/a.mp4","hlsUrl":"https://m.example/a.m3u8"},"drmProtected":true})"
        << mp4 << hls << "" << false << "";
    // drmProtected counts only as a JSON boolean, so the text "true" leaves the backup in place.
    // The drmOnly rows below are more lenient: there the text counts, whatever its case and
    // surrounding blanks.
    QTest::newRow("protected only as the boolean")
        << R"({"source":{"mp4Url":"https://m.example/a.mp4","hlsUrl":"https://m.example/a.m3u8"},"drmProtected":"true"})"
        << mp4 << hls << hls << false << "";
    QTest::newRow("drmOnly text TRUE with blanks")
        << R"({"source":{"mp4Url":"https://m.example/a.mp4"},"drmOnly":" TRUE "})" << mp4 << "" << ""
        << true << "";
    QTest::newRow("drmOnly text yes is not set")
        << R"({"source":{"mp4Url":"https://m.example/a.mp4"},"drmOnly":"yes"})" << mp4 << "" << ""
        << false << "";
    // An encrypted address with no MP4 beside it makes the source encrypted-only even without a
    // drmOnly key. The encrypted address takes the stream slot ahead of HLS, and HLS still fills
    // the play address.
    QTest::newRow("encrypted address without MP4, HLS present")
        << R"({"source":{"drmUrl":"https://m.example/drm.m3u8","hlsUrl":"https://m.example/a.m3u8"}})"
        << hls << drm << "" << true << "";
    // Ids may arrive as numbers and are turned into text, 12345 into "12345".
    QTest::newRow("sessionId as a number")
        << R"({"source":{"hlsUrl":"https://m.example/a.m3u8"},"sessionId":12345})" << hls << hls << ""
        << false << "12345";
    // A null counts as absent, so the second key gets its turn. The empty source yields no address
    // at all, which makes this a case where hasPlayableAddress must be false.
    QTest::newRow("null playSessionId falls back to sessionId")
        << R"({"source":{},"playSessionId":null,"sessionId":"s9"})" << "" << "" << "" << false << "s9";
    // Addresses are read only from inside a source object; the mp4Url at the top level must not be
    // picked up instead.
    QTest::newRow("source not an object")
        << R"({"source":"https://m.example/a.mp4","mp4Url":"https://m.example/a.mp4"})" << "" << ""
        << "" << false << "";
}

void TestPlaybackSource::readsAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, playUrl);
    QFETCH(QString, streamUrl);
    QFETCH(QString, backupUrl);
    QFETCH(bool, drmOnly);
    QFETCH(QString, playSessionId);

    const PlaybackSource source = PlaybackSource::fromAnswer(Json::parse(answer.toStdString()));
    QCOMPARE(source.playUrl, playUrl);
    QCOMPARE(source.streamUrl, streamUrl);
    QCOMPARE(source.backupUrl, backupUrl);
    QCOMPARE(source.isDrmOnly(), drmOnly);
    QCOMPARE(source.playSessionId, playSessionId);
    // Either address is enough, so the expectation is derived from the two columns and needs none
    // of its own.
    QCOMPARE(source.hasPlayableAddress(), !playUrl.isEmpty() || !streamUrl.isEmpty());
}

void TestPlaybackSource::backupNeedsADistinctWebAddress_data()
{
    QTest::addColumn<QString>("drm");
    QTest::addColumn<QString>("hls");
    QTest::addColumn<QString>("play");
    QTest::addColumn<QString>("backup");

    const QString mp4 = QStringLiteral("https://m.example/a.mp4");
    // A backup must be an absolute http or https address with a host. The rows below each break
    // one part of that: the scheme, the host, or the address being absolute.
    QTest::newRow("http") << "" << "http://m.example/a.m3u8" << mp4 << "http://m.example/a.m3u8";
    QTest::newRow("ftp") << "" << "ftp://m.example/a.m3u8" << mp4 << "";
    QTest::newRow("https without host") << "" << "https:///a.m3u8" << mp4 << "";
    QTest::newRow("relative") << "" << "/a.m3u8" << mp4 << "";
    // The address would pass on its own and differs from the play address, but it repeats the
    // encrypted one and so is no distinct source.
    QTest::newRow("same as the encrypted address")
        << "https://m.example/a.m3u8" << "https://m.example/a.m3u8" << mp4 << "";
    QTest::newRow("empty") << "" << "" << mp4 << "";
}

void TestPlaybackSource::backupNeedsADistinctWebAddress()
{
    QFETCH(QString, drm);
    QFETCH(QString, hls);
    QFETCH(QString, play);
    QFETCH(QString, backup);
    QCOMPARE(selectBackupUrl(drm, hls, play, false), backup);
}

void TestPlaybackSource::authRequestKeepsProtocolOrder()
{
    // Literals outside the comparison macros: moc misreads raw strings inside macro arguments.
    const Json named = json(R"({"phone":"13800000001","lessonId":"L1","deviceId":"DV0123456789ABCDEF",)"
                            R"("deviceName":"Veltrano Student App","platform":"windows",)"
                            R"("name":"陈思远","displayName":"陈思远"})");
    // Without a name both name and displayName are left out, rather than sent as empty strings.
    // The other five keys keep their order.
    const Json unnamed = json(R"({"phone":"13800000001","lessonId":"L1","deviceId":"DV0123456789ABCDEF",)"
                              R"("deviceName":"Veltrano Student App","platform":"windows"})");
    QCOMPARE(dumped(buildAuthRequest("13800000001", "L1", "DV0123456789ABCDEF", "陈思远")), dumped(named));
    QCOMPARE(dumped(buildAuthRequest("13800000001", "L1", "DV0123456789ABCDEF", "")), dumped(unnamed));
}

void TestPlaybackSource::refusalText_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");

    // A missing request id leaves the separator and its blank at the end of the line, so the
    // expected text ends in a space.
    QTest::newRow("nothing given") << R"({"success":false})"
                                   << QStringLiteral("播放授权未通过\n诊断：AUTHORIZATION_FAILED · ");
    QTest::newRow("all given")
        << R"({"success":false,"msg":"课节未开放","code":"LESSON_LOCKED","requestId":"r-7"})"
        << QStringLiteral("课节未开放\n诊断：LESSON_LOCKED · r-7");
    // Blank text and null both count as not given and fall back to the defaults, while the numeric
    // id is written as "42".
    QTest::newRow("blank msg and null code")
        << R"({"msg":"  ","code":null,"requestId":42})"
        << QStringLiteral("播放授权未通过\n诊断：AUTHORIZATION_FAILED · 42");
}

void TestPlaybackSource::refusalText()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QCOMPARE(authRefusalText(Json::parse(answer.toStdString())), text);
}

void TestPlaybackSource::refusalOffersUpdateAddressOnlyForUpdateCode()
{
    const Json update = json(R"({"code":"APP_UPDATE_REQUIRED","downloadUrl":" https://d.example/s.exe "})");
    // Carries an address too, so the empty result below can only come from the code.
    const Json locked = json(R"({"code":"LESSON_LOCKED","downloadUrl":"https://d.example/s.exe"})");
    QCOMPARE(authRefusalDownloadUrl(update), QStringLiteral("https://d.example/s.exe"));
    QCOMPARE(authRefusalDownloadUrl(locked), QString());
}

void TestPlaybackSource::sourceStatusLabel_data()
{
    QTest::addColumn<SourceStatusInputs>("inputs");
    QTest::addColumn<QString>("label");

    // Starts with every condition met and removes the winning one before each new row, so the rows
    // spell out the priority of the labels. Each row depends on the changes above it: moving or
    // inserting one changes the inputs of those that follow.
    const SourceStatusInputs everything{true, true, true, true, "p1", "https://m.example/a.m3u8", ""};
    SourceStatusInputs state = everything;
    QTest::newRow("authorizing wins") << state << "授权中";
    state.authorizing = false;
    QTest::newRow("error") << state << "源异常";
    state.hasError = false;
    QTest::newRow("backup") << state << "安全备源";
    state.onBackupSource = false;
    QTest::newRow("HLS opened") << state << "HLS";
    state.sourceIsHls = false;
    QTest::newRow("authorised play") << state << "已鉴权";
    state.playSessionId.clear();
    QTest::newRow("stream address") << state << "切片源";
    state.lessonStreamUrl.clear();
    // With no stream address left, the play address decides: a playlist address earns the same
    // label as a stream address, an MP4 falls through to the last one.
    state.lessonPlayUrl = QStringLiteral("https://m.example/a.m3u8");
    QTest::newRow("play address names a playlist") << state << "切片源";
    state.lessonPlayUrl = QStringLiteral("https://m.example/a.mp4");
    QTest::newRow("plain play address") << state << "安全播放";
}

void TestPlaybackSource::sourceStatusLabel()
{
    QFETCH(SourceStatusInputs, inputs);
    QFETCH(QString, label);
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function.
    QCOMPARE(::sourceStatusLabel(inputs), label);
}

void TestPlaybackSource::hlsAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("hls");
    QTest::newRow("upper-case extension with query") << "https://m.example/v/INDEX.M3U8?sign=1" << true;
    // Only the path is examined, so a playlist extension inside the query does not count.
    QTest::newRow("extension only in the query") << "https://m.example/a.mp4?f=.m3u8" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPlaybackSource::hlsAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, hls);
    QCOMPARE(isHlsAddress(url), hls);
}

QTEST_GUILESS_MAIN(TestPlaybackSource)
#include "tst_playback_source.moc"
