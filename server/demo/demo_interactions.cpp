/*
 * Writes sample student activity into a database that already holds the lessons and accounts it
 * refers to. The constant tables name lessons and accounts by public lesson id and phone number; a
 * seeder walks them in order, turns those keys into row ids through cached lookups and inserts one
 * row per entry. Every timestamp is counted back from the single nowMs passed in, so the data
 * looks equally fresh whenever it is seeded. No transaction is opened here: a failure partway
 * leaves it to the caller to undo the statements already run.
 */
#include "server/demo/demo_interactions.h"

#include "server/storage/database.h"
#include "server/storage/public_id.h"

#include <QHash>

namespace server {

namespace {

constexpr qint64 minuteMs = 60 * 1000;
constexpr qint64 hourMs = 60 * minuteMs;
// The unit constants are 64-bit because spans built from them outgrow an int: sixty days is
// 5,184,000,000 ms.
constexpr qint64 dayMs = 24 * hourMs;

// Mode and limit are written to the lesson's row exactly as given here.
struct DemoCaptureRule
{
    const char *lessonId;
    const char *mode;
    int limit;
};

// The limit of C27-COMM-L04 is tied to the number of pictures seed() inserts for the accounts in
// allowanceUsedUp: change both together.
const QList<DemoCaptureRule> captureRules = {
    {"C27-COMM-L01", "local", 5},
    {"C27-COMM-L02", "cloud", 3},
    {"C27-COMM-L03", "disabled", 0},
    {"C27-COMM-L04", "local", 2},
    {"C27-MATH-L01", "cloud", 3},
};
// Who has used up the allowance of C27-COMM-L04 with local pictures taken earlier.
const QList<const char *> allowanceUsedUp = {"13800000001", "13800000004"};

// Has no age field: the creation time comes from the entry's place in the list.
struct DemoDanmaku
{
    const char *lessonId;
    const char *phone;
    qint64 positionMs;
    const char *content;
    // Stored as status 'pending' when true and 'approved' otherwise. It comes last with a default,
    // so ordinary entries can leave it out.
    bool held = false;
};

// Order matters: each entry is created one hour after the one before it, and the last one an hour
// before nowMs. Appending an entry makes all earlier ones an hour older.
const QList<DemoDanmaku> demoDanmaku = {
    {"C27-COMM-L01", "13800000005", 12'000, "老师讲得好清楚，考纲重点记下了"},
    {"C27-COMM-L01", "13800000006", 34'000, "打卡第一节"},
    {"C27-COMM-L01", "13800000004", 58'000, "原来通信原理要这样学"},
    {"C27-COMM-L01", "13800000001", 75'000, "这里的复习节奏很实用"},
    {"C27-COMM-L01", "13800000005", 96'000, "前排占座"},
    {"C27-COMM-L01", "13800000006", 120'000, "考纲变化部分建议反复看"},
    {"C27-COMM-L01", "13800000004", 140'000, "二刷来了"},
    // Held for moderation and listed to nobody: it holds a link.
    {"C27-COMM-L01", "13800000005", 150'000, "资料合集见 www.example.com", true},
    {"C27-COMM-L02", "13800000005", 20'000, "傅里叶变换终于听懂了"},
    {"C27-COMM-L02", "13800000001", 64'000, "时域卷积对应频域相乘"},
    {"C27-COMM-L02", "13800000006", 130'000, "这个物理意义讲得妙"},
};

struct DemoDiscussion
{
    const char *lessonId;
    const char *phone;
    const char *type;
    const char *content;
    int likes;
    // Empty means no reply; it is stored as empty text, not as NULL.
    const char *teacherReply;
    // How long before nowMs the post was made; a larger value is an older post.
    qint64 ageMs;
    bool held = false;
};

// Within each lesson the entries run from oldest to newest. The markup in one of them is stored as
// typed, with no escaping on the way in.
const QList<DemoDiscussion> demoDiscussions = {
    {"C27-COMM-L01", "13800000005", "question", "考纲里的“了解”和“掌握”在出题上有什么区别？", 12,
     "“掌握”的内容会出计算和综合题，“了解”一般只在选择填空里出现，复习时间按三比一分配即可。",
     3 * dayMs},
    {"C27-COMM-L01", "13800000006", "comment", "建议大家先把每章的知识框架画出来，再刷题。", 8, "",
     2 * dayMs},
    {"C27-COMM-L01", "13800000004", "question", "零基础的话，第一轮复习需要多长时间？", 5,
     "零基础建议第一轮留出八到十周，每周至少三节课加配套习题。", 30 * hourMs},
    {"C27-COMM-L01", "13800000001", "comment", "跟着课程的节奏走，每节课后做十道题，效果很好。", 3,
     "", 20 * hourMs},
    {"C27-COMM-L01", "13800000005", "comment", "<b>标签</b>不会被当成格式显示吧？测试一下。", 0, "",
     5 * hourMs},
    {"C27-COMM-L01", "13800000006", "question", "随机过程那一章是不是历年必考？", 2, "", 40 * minuteMs},
    // Held for moderation and listed to its author alone: it holds a QQ number.
    {"C27-COMM-L01", "13800000005", "comment", "整理了全套笔记，需要的加 QQ 12345678", 0, "",
     20 * minuteMs, true},
    {"C27-COMM-L02", "13800000005", "question", "傅里叶变换和傅里叶级数的适用条件怎么区分？", 9,
     "周期信号用级数，非周期信号用变换；周期信号也可以借助冲激函数写成变换。", 2 * dayMs},
    {"C27-COMM-L02", "13800000004", "comment", "把常用变换对抄在卡片上，每天过一遍。", 4, "",
     10 * hourMs},
    {"C27-COMM-L02", "13800000001", "comment", "频移性质那道例题值得反复做。", 1, "", 2 * hourMs},
};

// The lesson with many discussions, for the client's benchmark of long lists.
const char *const crowdedLesson = "C27-COMM-L09";
// Also sets the spacing of the posts, since the sixty days are divided by it in whole
// milliseconds.
constexpr int crowdedDiscussions = 5000;
// Taken in rotation together with crowdedTexts. As 4 divides 8, a given text always comes from the
// same account: texts 0 and 4 from the first, 1 and 5 from the second.
const QList<const char *> crowdedPosters = {"13800000001", "13800000004", "13800000005",
                                            "13800000006"};
const QList<const char *> crowdedTexts = {
    "奈奎斯特第一准则的条件再总结一下：抽样点上无码间串扰。",
    "升余弦滚降系数越大，带宽越宽，但拖尾衰减越快。",
    "这道真题的眼图张开度怎么读？",
    "均衡器的抽头系数是用迫零法算的吗？",
    "理想低通的冲激响应在抽样点恰好过零，这点很关键。",
    "第三题的频带利用率应该是 2 Baud/Hz 吧？",
    "建议把码间串扰和噪声的影响分开分析。",
    "部分响应系统的预编码为什么能避免差错传播？",
};

// Carries no age: seed() dates each note one day back, with equal creation and update times.
struct DemoNote
{
    const char *lessonId;
    const char *phone;
    qint64 positionMs;
    const char *content;
};

const QList<DemoNote> demoNotes = {
    {"C27-COMM-L01", "13800000001", 10'000, "考纲三大块：信号、调制、数字传输"},
    {"C27-COMM-L01", "13800000001", 120'000, "每章复习顺序：框架 → 例题 → 真题"},
    {"C27-COMM-L02", "13800000001", 64'000, "时域卷积 ⇔ 频域相乘，反之亦然"},
};

struct DemoBookmark
{
    const char *lessonId;
    const char *phone;
    qint64 positionMs;
    const char *note;
    qint64 ageMs;
};

// Across several lessons and two courses, for the learning archive.
const QList<DemoBookmark> demoBookmarks = {
    {"C27-COMM-L01", "13800000001", 65'000, "考纲变化", 4 * dayMs},
    {"C27-COMM-L02", "13800000001", 95'000, "", 2 * dayMs},
    {"C27-MATH-L01", "13800000001", 3'000, "极限定义的ε-δ语言", 30 * hourMs},
    {"C27-COMM-L02", "13800000001", 182'000, "例题：频移性质", 3 * hourMs},
};

struct DemoRating
{
    const char *lessonId;
    const char *phone;
    int score;
};

const QList<DemoRating> demoRatings = {{"C27-COMM-L02", "13800000001", 4}};

// Never a null QString: the seeded text columns are NOT NULL.
QString text(const char *utf8)
{
    // The pointer is dereferenced first, so an absent text must be given as "" and not as nullptr.
    return *utf8 ? QString::fromUtf8(utf8) : QStringLiteral("");
}

// Lives for one seeding run. Its caches are never refreshed, so account and lesson row ids must
// not change while it works.
class InteractionSeeder
{
public:
    InteractionSeeder(Database &database, qint64 nowMs) : m_database(database), m_nowMs(nowMs) {}

    void seed()
    {
        // Matches on the public lesson id directly instead of going through lesson(), so an id
        // that matches no row changes nothing and does not throw, unlike the inserts below.
        for (const DemoCaptureRule &rule : captureRules)
            m_database.run(QStringLiteral("UPDATE lessons SET capture_mode = ?, capture_limit = ?"
                                          " WHERE lesson_id = ?"),
                           {text(rule.mode), rule.limit, text(rule.lessonId)});
        // Two pictures, equal to the limit captureRules gives this lesson.
        for (const char *phone : allowanceUsedUp)
            useUpAllowance(phone, "C27-COMM-L04", 2);
        // With 11 entries, the first is dated 11 hours before nowMs and the last 1 hour before.
        for (int i = 0; i < demoDanmaku.size(); ++i)
            addDanmaku(demoDanmaku.at(i), m_nowMs - (demoDanmaku.size() - i) * hourMs);
        for (const DemoDiscussion &post : demoDiscussions)
            addDiscussion(post.lessonId, post.phone, post.type, text(post.content), post.likes,
                          text(post.teacherReply), m_nowMs - post.ageMs, post.held);
        addCrowdedDiscussions();
        for (const DemoNote &note : demoNotes)
            m_database.run(QStringLiteral("INSERT INTO lesson_notes (note_id, account_ref,"
                                          " lesson_ref, position_ms, content, created_at_ms,"
                                          " updated_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {newPublicId("nt"), account(note.phone), lesson(note.lessonId),
                            note.positionMs, text(note.content), m_nowMs - dayMs, m_nowMs - dayMs});
        for (const DemoBookmark &bookmark : demoBookmarks)
            m_database.run(QStringLiteral("INSERT INTO lesson_snapshots (snapshot_id, account_ref,"
                                          " lesson_ref, position_ms, title, note, created_at_ms)"
                                          " VALUES (?, ?, ?, ?, '截图标记', ?, ?)"),
                           {newPublicId("sn"), account(bookmark.phone), lesson(bookmark.lessonId),
                            bookmark.positionMs, text(bookmark.note), m_nowMs - bookmark.ageMs});
        for (const DemoRating &rating : demoRatings)
            m_database.run(QStringLiteral("INSERT INTO lesson_ratings (account_ref, lesson_ref,"
                                          " score, rated_at_ms) VALUES (?, ?, ?, ?)"),
                           {account(rating.phone), lesson(rating.lessonId), rating.score,
                            m_nowMs - dayMs});
    }

private:
    // Returns the row id for a key, querying only the first time the key is seen. The cache is
    // keyed by the value alone, not by the SQL, so each statement needs a cache of its own. A key
    // without a row throws before anything is cached, which turns a typo in the tables into an
    // error instead of a row pointing at id 0.
    qint64 refOf(const QString &sql, const QString &key, QHash<QString, qint64> &cache)
    {
        if (!cache.contains(key)) {
            QSqlQuery query = m_database.run(sql, {key});
            if (!query.next())
                throw DatabaseError("demo data names an unknown row: " + key.toStdString());
            cache.insert(key, query.value(0).toLongLong());
        }
        return cache.value(key);
    }

    qint64 account(const char *phone)
    {
        return refOf(QStringLiteral("SELECT id FROM accounts WHERE phone = ?"), text(phone),
                     m_accounts);
    }

    qint64 lesson(const char *lessonId)
    {
        return refOf(QStringLiteral("SELECT id FROM lessons WHERE lesson_id = ?"), text(lessonId),
                     m_lessons);
    }

    // Local pictures taken a week ago, charged like any other.
    void useUpAllowance(const char *phone, const char *lessonId, int pictures)
    {
        // Request ids restart at demo_0 on each call, so they repeat across accounts, and a second
        // call for the same account would reuse them. For two pictures the positions are 30 s and
        // 60 s, and the times seven days ago and one hour after that.
        for (int i = 0; i < pictures; ++i)
            m_database.run(QStringLiteral("INSERT INTO captures (account_ref, request_id,"
                                          " lesson_ref, kind, position_ms, charged, answer, state,"
                                          " created_at_ms) VALUES (?, ?, ?, 'local', ?, 1,"
                                          " '{\"success\":true,\"localAuthorized\":true}',"
                                          " 'authorized', ?)"),
                           {account(phone), QStringLiteral("demo_%1").arg(i), lesson(lessonId),
                            (i + 1) * 30'000, m_nowMs - 7 * dayMs + i * hourMs});
    }

    void addDanmaku(const DemoDanmaku &danmaku, qint64 createdAtMs)
    {
        m_database.run(QStringLiteral("INSERT INTO lesson_danmaku (danmaku_id, account_ref,"
                                      " lesson_ref, position_ms, content, mode, status,"
                                      " created_at_ms) VALUES (?, ?, ?, ?, ?, 'scroll', ?, ?)"),
                       {newPublicId("dm"), account(danmaku.phone), lesson(danmaku.lessonId),
                        danmaku.positionMs, text(danmaku.content),
                        danmaku.held ? QStringLiteral("pending") : QStringLiteral("approved"),
                        createdAtMs});
    }

    // Takes content and reply as QString, because the bulk posts compose theirs at run time while
    // the table entries are converted by the caller.
    void addDiscussion(const char *lessonId, const char *phone, const char *type,
                       const QString &content, int likes, const QString &teacherReply,
                       qint64 createdAtMs, bool held = false)
    {
        m_database.run(QStringLiteral("INSERT INTO lesson_discussions (discussion_id, account_ref,"
                                      " lesson_ref, type, content, likes, teacher_reply, status,"
                                      " created_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {newPublicId("ds"), account(phone), lesson(lessonId), text(type), content,
                        likes, teacherReply,
                        held ? QStringLiteral("pending") : QStringLiteral("approved"), createdAtMs});
    }

    // Spread over the last sixty days; every fifth a question, every 25th answered.
    void addCrowdedDiscussions()
    {
        // The step is 5,184,000,000 / 5000 = 1,036,800 ms, about 17 minutes, so the first post is
        // exactly sixty days old and the last one step short of nowMs. For i = 25 this gives "#26"
        // with the second text and second poster, a question with 25 likes and a reply; i = 30 is
        // a question without one. Likes run from 0 to 36. The cached lookups keep the loop to at
        // most five id queries instead of two per post.
        for (int i = 0; i < crowdedDiscussions; ++i) {
            const bool question = i % 5 == 0;
            addDiscussion(crowdedLesson, crowdedPosters.at(i % crowdedPosters.size()),
                          question ? "question" : "comment",
                          QStringLiteral("#%1 %2").arg(i + 1).arg(
                              text(crowdedTexts.at(i % crowdedTexts.size()))),
                          i % 37,
                          question && i % 25 == 0 ? QStringLiteral("见本节 12:30 的推导，抽样点处无串扰即可。")
                                                  : QStringLiteral(""),
                          m_nowMs - 60 * dayMs + i * (60 * dayMs / crowdedDiscussions));
        }
    }

    Database &m_database;
    const qint64 m_nowMs;
    // Phone number to accounts.id.
    QHash<QString, qint64> m_accounts;
    // Public lesson id to lessons.id.
    QHash<QString, qint64> m_lessons;
};

} // namespace

// Run it after the accounts and lessons are in place. The seeder is a temporary, so its cached ids
// are gone on return, and a DatabaseError passes straight through to the caller.
void seedDemoInteractions(Database &database, qint64 nowMs)
{
    InteractionSeeder(database, nowMs).seed();
}

} // namespace server
