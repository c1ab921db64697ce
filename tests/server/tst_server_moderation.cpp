/*
 * Puts a table of post texts through PostModeration::holds() and compares each answer with the
 * expected one, then checks a word list read from a file. Qt Test calls holds() once for each row
 * of holds_data(), and each call builds a new default PostModeration, so the table exercises the
 * built-in words. The file case passes the result of wordsFromFile() to the constructor instead.
 * The cases share no state, so their order does not matter.
 */
#include "server/interactions/post_moderation.h"

#include <QTemporaryFile>
#include <QtTest>

using server::PostModeration;

// Which public posts wait for a moderator: links, contact handles and the held words in their
// usual disguises (case, width, blanks, punctuation, symbols and invisible characters between
// their characters); ordinary lesson talk (numbers with dots, abbreviations, years, formulas,
// mentioning a chat app) passes.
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
    row("year and time code", "2027 年真题 13:50 那里", false);
    // Run together, these digits are 134567, six in all; the held mobile numbers below have eleven
    // once their separators are ignored.
    row("list of numbers", "答案依次是 13、45、67", false);
    // vx and wx followed by a formula pass, while "vx: abc_12345" further down is held: the
    // letters alone are not enough.
    row("formula", "vx = 10 m/s 时 wx + b 最大", false);
    row("chat app named", "微信群里老师说过这题", false);
    row("key point", "重点是第三点", false);
    row("https link", "资料在 https://example.org/x", true);
    row("http link upper case", "HTTP://EXAMPLE.ORG", true);
    row("www", "去 www.example 看看", true);
    row("bare domain", "搜 notes.cn 就有", true);
    row("full-width domain", "ｅｘａｍｐｌｅ．ｃｏｍ", true);
    row("full-width dots", "www．example．com", true);
    row("ideographic full stop", "example。com", true);
    row("middle dot", "example·net", true);
    row("dot spelt out", "example点com", true);
    row("full-width scheme", "ｈｔｔｐｓ：／／ｅｘａｍｐｌｅ．ｏｒｇ", true);
    row("zero-width spaces in a domain", "e\u200Bx\u200Bample.c\u200Bom", true);
    row("spaced and hyphenated domain", "ex-am ple . com", true);
    row("held word", "有人代考吗", true);
    row("held word spaced out", "加 微 信 交流", true);
    row("held word in another held phrase", "出售答案，私聊", true);
    row("zero-width space", "加\u200B微信", true);
    row("zero-width non-joiner", "代\u200C考", true);
    row("soft hyphens", "加\u00AD微\u00AD信", true);
    row("word joiner", "刷\u2060课", true);
    row("byte order mark", "兼\uFEFF职", true);
    // This character lies outside the basic plane, so in a QString it is two UTF-16 units, unlike
    // the other invisible characters here.
    row("tag characters", "代\U000E0020考", true);
    row("full-width punctuation", "加．微．信", true);
    row("ideographic commas", "代、考", true);
    row("symbols between", "出★售☆答♡案", true);
    row("mobile number", "联系我 13800138000", true);
    row("mobile number spaced", "138 0013 8000", true);
    row("mobile number hyphenated", "138-0013-8000", true);
    row("mobile number full-width", "１３８００１３８０００", true);
    row("mobile number with zero-width spaces", "138\u200B0013\u200B8000", true);
    row("QQ number", "QQ：12345678", true);
    row("QQ spelt in Chinese", "扣扣 87654321", true);
    row("QQ group", "qq群 736201458", true);
    row("WeChat id", "vx: abc_12345", true);
    row("WeChat id after its name", "微信号 study2027", true);
    row("WeChat in full-width letters", "ＶＸ：ｋａｏｙａｎ８８", true);
}

void TstServerModeration::holds()
{
    QFETCH(QString, content);
    QFETCH(bool, held);
    QCOMPARE(PostModeration().holds(content), held);
}

void TstServerModeration::wordsComeFromTheConfiguredFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("# one word per line\n\n  剧透  \nSpoiler\n");
    // The file is read back by name while still open, so the buffered bytes must be on disk first.
    file.flush();
    const std::optional<QStringList> words = PostModeration::wordsFromFile(file.fileName());
    // QVERIFY leaves the function on failure, so the dereference below never meets an empty
    // optional.
    QVERIFY(words);
    QCOMPARE(*words, QStringList({QStringLiteral("剧透"), QStringLiteral("Spoiler")}));

    const PostModeration moderation(*words);
    QVERIFY(moderation.holds(QStringLiteral("别剧透")));
    QVERIFY(moderation.holds(QStringLiteral("SPOILER ahead")));
    // The configured list replaces the built-in one.
    QVERIFY(!moderation.holds(QStringLiteral("有人代考吗")));
    // A missing file gives no value, which a caller can tell from an empty list.
    QVERIFY(!PostModeration::wordsFromFile(file.fileName() + QStringLiteral(".missing")));
}

QTEST_GUILESS_MAIN(TstServerModeration)
#include "tst_server_moderation.moc"
