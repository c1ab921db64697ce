#include "server/interactions/danmaku_moderation.h"

#include <QTemporaryFile>
#include <QtTest>

using server::DanmakuModeration;

// Which danmaku wait for a moderator: links in their usual disguises and the held words in
// any case, width or spacing; ordinary lesson talk (numbers with dots, abbreviations) passes.
class TstServerModeration : public QObject
{
    Q_OBJECT

private slots:
    void holds_data();
    void holds();
    void wordsComeFromTheConfiguredFile();
};

void TstServerModeration::holds_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("held");

    const auto row = [](const char *name, const char *content, bool held) {
        QTest::newRow(name) << QString::fromUtf8(content) << held;
    };
    row("plain remark", "老师讲得好清楚", false);
    row("section number", "1.2 傅里叶变换这里没听懂", false);
    row("abbreviation", "e.g. 升余弦滚降", false);
    row("decimal", "滚降系数 0.5 时带宽多少", false);
    row("https link", "资料在 https://example.org/x", true);
    row("http link upper case", "HTTP://EXAMPLE.ORG", true);
    row("www", "去 www.example 看看", true);
    row("bare domain", "搜 notes.cn 就有", true);
    row("full-width domain", "ｅｘａｍｐｌｅ．ｃｏｍ", true);
    row("held word", "有人代考吗", true);
    row("held word spaced out", "加 微 信 交流", true);
    row("held word in another held phrase", "出售答案，私聊", true);
}

void TstServerModeration::holds()
{
    QFETCH(QString, content);
    QFETCH(bool, held);
    QCOMPARE(DanmakuModeration().holds(content), held);
}

void TstServerModeration::wordsComeFromTheConfiguredFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("# one word per line\n\n  剧透  \nSpoiler\n");
    file.flush();
    const std::optional<QStringList> words = DanmakuModeration::wordsFromFile(file.fileName());
    QVERIFY(words);
    QCOMPARE(*words, QStringList({QStringLiteral("剧透"), QStringLiteral("Spoiler")}));

    const DanmakuModeration moderation(*words);
    QVERIFY(moderation.holds(QStringLiteral("别剧透")));
    QVERIFY(moderation.holds(QStringLiteral("SPOILER ahead")));
    // The configured list replaces the built-in one.
    QVERIFY(!moderation.holds(QStringLiteral("有人代考吗")));
    QVERIFY(!DanmakuModeration::wordsFromFile(file.fileName() + QStringLiteral(".missing")));
}

QTEST_GUILESS_MAIN(TstServerModeration)
#include "tst_server_moderation.moc"
