/*
 * Fills a database that has no accounts with a fixed set of courses, classes, materials, live
 * sessions and accounts, and derives from the same tables the list of lessons that need media. The
 * constant tables refer to each other by text ids and lesson indexes; DemoSeeder inserts parents
 * first and keeps the generated row ids in hashes, where later inserts look them up. Times are
 * offsets from the nowMs passed in, so the data looks current whenever it is seeded. DemoSeeder
 * and demoMediaPlan both build lesson ids with demoLessonId and must count lessons alike.
 */
#include "server/demo/demo_data.h"

#include "server/accounts/account_store.h"
#include "server/demo/demo_interactions.h"
#include "server/storage/database.h"

#include <QHash>

namespace server {

namespace {

// The product is computed as int, where 86,400,000 still fits. Thirty days written the same way
// would be 2,592,000,000 and overflow, so longer spans are built by multiplying this qint64, as in
// 30 * dayMs.
constexpr qint64 dayMs = 24 * 60 * 60 * 1000;
constexpr qint64 minuteMs = 60 * 1000;

// A lesson's place in the tables gives it its number and id. Inserting or moving one renumbers
// those after it in the course and shifts the ids and indexes that demoPlayback, demoMaterials and
// the progress lists use.
struct DemoLesson
{
    const char *title;
    qint64 durationMs;
    bool published = true;
};

struct DemoChapter
{
    const char *title;
    QList<DemoLesson> lessons;
};

struct DemoCourse
{
    const char *courseId;
    const char *title;
    const char *subject;
    const char *teacher;
    const char *targetSchoolName;
    const char *majorName;
    const char *directionId;
    const char *directionName;
    const char *serviceItems;
    QList<DemoChapter> chapters;
};

const QList<DemoCourse> demoCourses = {
    {"C27-COMM", "27考研通信原理全程班", "通信原理", "刘振华", "江城理工大学", "信息与通信工程",
     "electronic_communication", "电子通信", "直播答疑,课后作业批改,择校咨询",
     {{"第一章 确知信号与随机过程",
       {{"1.1 课程导学与考纲解读", 185000},
        {"1.2 傅里叶变换的物理意义", 242000},
        {"1.3 随机过程的数字特征", 318000},
        {"1.4 平稳随机过程与功率谱", 275000}}},
      {"第二章 模拟调制系统",
       {{"2.1 幅度调制与解调", 207000},
        {"2.2 角度调制的带宽估算", 143000},
        {"2.3 调制系统的抗噪声性能", 360000, false}}},
      {"第三章 数字基带传输",
       {{"3.1 码型设计与功率谱", 96000},
        {"3.2 码间串扰与奈奎斯特准则", 298000},
        {"3.3 眼图与均衡（真题精讲）", 331000}}}}},
    {"C27-CTRL", "27考研自动控制原理强化班", "自动控制原理", "马文博", "东川电力大学",
     "电气工程", "electric_control", "电气控制", "直播答疑,阶段测评",
     {{"第一章 控制系统的数学模型",
       {{"1.1 传递函数与方框图化简", 226000},
        {"1.2 信号流图与梅森公式", 264000},
        {"1.3 典型环节的时域响应", 188000}}},
      {"第二章 时域分析与稳定性",
       {{"2.1 二阶系统的动态性能指标", 312000},
        {"2.2 劳斯判据的特殊情况", 171000},
        {"2.3 稳态误差的计算", 239000}}},
      {"第三章 根轨迹与频域法",
       {{"3.1 根轨迹的绘制规则", 347000},
        {"3.2 伯德图与稳定裕度", 284000},
        {"3.3 串联校正设计（直播回放）", 355000, false}}}}},
    {"C27-PHYS", "27考研普通物理精讲班", "普通物理", "赵启明", "南湖师范大学", "物理学",
     "physics", "物理", "讲义配送,答疑群",
     {{"第一章 力学",
       {{"1.1 质点运动学的矢量描述", 154000},
        {"1.2 刚体定轴转动", 268000},
        {"1.3 角动量守恒的典型题", 219000}}},
      {"第二章 热学与电磁学",
       {{"2.1 热力学第一定律的应用", 301000},
        {"2.2 静电场中的导体", 246000},
        {"2.3 安培环路定理", 192000},
        {"2.4 电磁感应综合题", 336000, false}}},
      {"第三章 光学",
       {{"3.1 杨氏双缝干涉", 118000},
        {"3.2 单缝衍射与光栅", 257000}}}}},
    {"C27-MATH", "27考研数学一基础班", "高等数学", "吴雅琴", "", "", "", "",
     "每周测验,错题整理",
     {{"第一章 函数、极限与连续",
       {{"1.1 极限的定义与性质", 201000},
        {"1.2 两个重要极限", 176000},
        {"1.3 无穷小的比较", 132000}}},
      {"第二章 一元函数微分学",
       {{"2.1 导数的定义与几何意义", 245000},
        {"2.2 微分中值定理", 349000},
        {"2.3 洛必达法则的使用条件", 163000},
        {"2.4 泰勒公式（加餐）", 288000, false}}},
      {"第三章 一元函数积分学",
       {{"3.1 不定积分的换元法", 222000},
        {"3.2 定积分的几何应用", 271000}}}}},
};

// How the demo lessons play where they differ from the usual MP4 with an HLS backup and no
// subtitles; server/DEMO_ACCOUNTS.md lists the same cases for testers.
struct DemoPlayback
{
    // Must match demoLessonId's output exactly, since both the UPDATE in seed() and the hash in
    // demoMediaPlan find lessons by it.
    const char *lessonId;
    const char *mode; // mp4_hls, hls, drm or none
    const char *subtitleFile = "";
    const char *minAppVersion = "";
};

// Lessons missing here keep the defaults of the lessons table when seeded, since addCourse sets
// none of these three columns. demoMediaPlan falls back to mp4_hls by itself, so the two defaults
// have to agree.
const QList<DemoPlayback> demoPlayback = {
    {"C27-COMM-L01", "mp4_hls", "subtitle.vtt"},
    {"C27-COMM-L02", "mp4_hls", "subtitle.srt"},
    {"C27-COMM-L03", "hls"},
    {"C27-COMM-L04", "mp4_hls", "subtitle.ass"},
    {"C27-COMM-L05", "drm"},
    {"C27-COMM-L06", "none"},
    {"C27-COMM-L08", "mp4_hls", "", "9.0.0"},
    {"C27-COMM-L10", "hls", "subtitle.vtt"},
    {"C27-CTRL-L01", "mp4_hls", "subtitle.vtt"},
    {"C27-MATH-L01", "mp4_hls", "subtitle.srt"},
};

struct DemoMaterial
{
    const char *materialId;
    const char *courseId;
    int lessonIndex; // 0-based index among the course's lessons; -1: for the whole course
    const char *title;
    const char *kind;
};

// Index 6 of C27-COMM is its seventh lesson, 2.3, which is unpublished, so M-COMM-04 belongs to a
// lesson that students can't open.
const QList<DemoMaterial> demoMaterials = {
    {"M-COMM-01", "C27-COMM", -1, "通信原理考点精编讲义", "pdf"},
    {"M-COMM-02", "C27-COMM", 1, "傅里叶变换常用公式表", "doc"},
    {"M-COMM-03", "C27-COMM", -1, "近五年真题与解析合集", "zip"},
    {"M-COMM-04", "C27-COMM", 6, "调制系统抗噪声推导（未发布课节）", "pdf"},
    {"M-CTRL-01", "C27-CTRL", -1, "自动控制原理强化讲义", "pdf"},
    {"M-CTRL-02", "C27-CTRL", 3, "二阶系统性能指标速查", "docx"},
    {"M-PHYS-01", "C27-PHYS", -1, "普通物理公式手册", "pdf"},
    {"M-PHYS-02", "C27-PHYS", -1, "物理实验题在线题库", "link"},
    {"M-MATH-01", "C27-MATH", -1, "高等数学基础讲义", "pdf"},
    {"M-MATH-02", "C27-MATH", 0, "极限计算练习题", "doc"},
};

struct DemoGroup
{
    const char *groupId;
    const char *courseId;
    const char *schoolName;
    const char *majorName;
    const char *directionName;
    const char *ownerName;
    const char *qqGroup;
};

const QList<DemoGroup> demoGroups = {
    {"G-COMM-JC", "C27-COMM", "江城理工大学", "信息与通信工程", "电子通信", "许老师", "736201458"},
    {"G-CTRL-DC", "C27-CTRL", "东川电力大学", "电气工程", "电气控制", "韩老师", "681534207"},
    {"G-PHYS-NH", "C27-PHYS", "南湖师范大学", "物理学", "物理", "唐老师", "902467315"},
    {"G-MATH-ALL", "C27-MATH", "", "数学一", "", "吴老师", "574120983"},
};

struct DemoClass
{
    const char *classId;
    const char *name;
    const char *courseId;
};

const QList<DemoClass> demoClasses = {
    {"CLS-27-COMM-1", "27考研通信1班", "C27-COMM"},
    {"CLS-27-CTRL-1", "27考研电控1班", "C27-CTRL"},
    {"CLS-27-PHYS-1", "27考研物理1班", "C27-PHYS"},
};

struct DemoEntitlement
{
    const char *courseId;
    const char *studentCourseName;
    qint64 validForDays; // 0: no end; negative: already ended
};

struct DemoProgress
{
    const char *courseId;
    // 0-based across the whole course, unpublished lessons included, as in DemoMaterial. It must
    // stay below the course's lesson count because it goes to QList::at, which doesn't allow an
    // index out of range.
    int lessonIndex;
    double watchedShare; // share of the lesson's length watched
    // Independent of watchedShare: it moves the stored position to the lesson's end, while the
    // watched time still follows the share.
    bool completed;
};

struct DemoAccount
{
    const char *phone;
    const char *password;
    const char *name;
    const char *role;
    const char *primaryDirection;
    const char *directionName;
    // Null for an account in no class; text() turns it into an empty string, which finds nothing
    // in m_classRefs and yields 0.
    const char *classId;
    bool disabled = false;
    bool classLearningPending = false;
    const char *boundDevice = nullptr;
    QList<DemoEntitlement> entitlements = {};
    QList<DemoProgress> progress = {};
};

// Several accounts set up a special case: the third has an entitlement that ended ten days ago,
// the fifth has class learning pending, the sixth is already bound to a device, the seventh is
// disabled, and the last two have the school_owner and super_admin roles and no courses.
const QList<DemoAccount> demoAccounts = {
    {"13800000001", "study2027", "陈思远", "student", "electronic_communication", "电子通信",
     "CLS-27-COMM-1", false, false, nullptr,
     {{"C27-COMM", "通信原理全程班", 300}, {"C27-MATH", "数学一基础班", 0}},
     {{"C27-COMM", 0, 1.0, true}, {"C27-COMM", 1, 0.6, false}, {"C27-MATH", 0, 0.3, false}}},
    {"13800000002", "control2027", "林雨桐", "student", "electric_control", "电气控制",
     "CLS-27-CTRL-1", false, false, nullptr,
     {{"C27-CTRL", "自控强化班", 300}, {"C27-MATH", "数学一基础班", 0}},
     {{"C27-CTRL", 0, 1.0, true}, {"C27-CTRL", 1, 1.0, true}, {"C27-CTRL", 2, 0.4, false}}},
    {"13800000003", "physics2027", "王浩然", "student", "physics", "物理", "CLS-27-PHYS-1",
     false, false, nullptr,
     {{"C27-PHYS", "物理精讲班", 300}, {"C27-MATH", "", -10}},
     {{"C27-PHYS", 0, 0.8, false}}},
    {"13800000004", "welcome2027", "赵一诺", "student", "undecided", "", nullptr, false, false,
     nullptr,
     {{"C27-COMM", "", 300}, {"C27-CTRL", "", 300}, {"C27-PHYS", "", 300}, {"C27-MATH", "", 0}},
     {}},
    {"13800000005", "ranking2027", "周明轩", "student", "electronic_communication", "通信工程",
     "CLS-27-COMM-1", false, true, nullptr, {{"C27-COMM", "通信原理全程班", 300}},
     {{"C27-COMM", 0, 1.0, true}, {"C27-COMM", 1, 1.0, true}, {"C27-COMM", 2, 0.9, false}}},
    {"13800000006", "device2027", "孙婉清", "student", "electronic_communication", "电子通信",
     "CLS-27-COMM-1", false, false, "DV5A17C0DE0B0A2D11", {{"C27-COMM", "通信原理全程班", 300}},
     {{"C27-COMM", 0, 0.5, false}}},
    {"13800000007", "paused2027", "李建国", "student", "electric_control", "电气控制", nullptr,
     true, false, nullptr, {{"C27-CTRL", "", 300}}, {}},
    // For trying account deletion without losing the main student.
    {"13800000008", "farewell2027", "郑书瑶", "student", "physics", "物理", "CLS-27-PHYS-1",
     false, false, nullptr, {{"C27-PHYS", "物理精讲班", 300}}, {{"C27-PHYS", 0, 0.5, false}}},
    {"13900000001", "owner2027", "何校长", "school_owner", "undecided", "", nullptr, false, false,
     nullptr, {}, {}},
    {"13900000002", "admin2027", "平台管理员", "super_admin", "undecided", "", nullptr, false,
     false, nullptr, {}, {}},
};

// Never a null QString: the seeded text columns are NOT NULL.
QString text(const char *utf8)
{
    // The null test must come before the dereference, since classId may be a null pointer.
    // QStringLiteral("") is empty but not null, whereas a default QString would be bound as SQL
    // NULL.
    return utf8 && *utf8 ? QString::fromUtf8(utf8) : QStringLiteral("");
}

// Pads the number to two digits: C27-COMM and 3 give C27-COMM-L03. Two is a minimum width, so 100
// would give L100. demoPlayback and the first live session spell such ids out, so a change of
// format has to reach them too.
QString demoLessonId(const QString &courseId, int number)
{
    return QStringLiteral("%1-L%2").arg(courseId).arg(number, 2, 10, QLatin1Char('0'));
}

// Writes the tables above through one seed() call. The hashes fill along the way, and looking up
// an id not yet inserted gives 0 instead of an error, so the order of steps in seed() is what
// keeps the references valid. It opens no transaction itself; seedDemoData wraps the call in one.
class DemoSeeder
{
public:
    DemoSeeder(Database &database, qint64 nowMs) : m_database(database), m_nowMs(nowMs) {}

    void seed()
    {
        // Courses go first because they fill m_courseRefs and m_lessons, which the later steps
        // look up. The loop is indexed since the position in the list becomes the course's
        // sort_order.
        for (int i = 0; i < demoCourses.size(); ++i)
            addCourse(demoCourses.at(i), i);
        // Classes need their course's row id and must precede live sessions and accounts, which
        // look up m_classRefs.
        for (const DemoClass &demoClass : demoClasses)
            m_classRefs.insert(text(demoClass.classId),
                               insert(QStringLiteral("INSERT INTO classes (class_id, name, course_ref)"
                                                     " VALUES (?, ?, ?)"),
                                      {text(demoClass.classId), text(demoClass.name),
                                       m_courseRefs.value(text(demoClass.courseId))}));
        for (const DemoMaterial &material : demoMaterials)
            addMaterial(material);
        for (const DemoGroup &group : demoGroups)
            insert(QStringLiteral("INSERT INTO service_groups (group_id, course_ref, school_name,"
                                  " major_name, direction_name, owner_name, qq_group)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {text(group.groupId), m_courseRefs.value(text(group.courseId)),
                    text(group.schoolName), text(group.majorName), text(group.directionName),
                    text(group.ownerName), text(group.qqGroup)});
        addLiveSessions();
        // Matches by lesson_id, so the lessons must exist by now; an id with no lesson would
        // update zero rows without any error.
        for (const DemoPlayback &playback : demoPlayback)
            m_database.run(QStringLiteral("UPDATE lessons SET playback_mode = ?, subtitle_file = ?,"
                                          " min_app_version = ? WHERE lesson_id = ?"),
                           {text(playback.mode), text(playback.subtitleFile),
                            text(playback.minAppVersion), text(playback.lessonId)});
        // Accounts come last because their class, entitlements and progress point at rows written
        // above.
        for (const DemoAccount &account : demoAccounts)
            addAccount(account);
    }

private:
    qint64 insert(const QString &sql, const QVariantList &values)
    {
        return m_database.run(sql, values).lastInsertId().toLongLong();
    }

    void addCourse(const DemoCourse &course, int order)
    {
        const QString courseId = text(course.courseId);
        // school_id, school_name and cohort are the same for each demo course and stand in the SQL
        // text, so the 14 columns take 11 bound values. A new column needs its value at the
        // matching place in the list.
        const qint64 courseRef = insert(
            QStringLiteral("INSERT INTO courses (course_id, product_id, title, subject, teacher,"
                           " school_id, school_name, target_school_name, major_name, direction_id,"
                           " direction_name, cohort, service_items, sort_order)"
                           " VALUES (?, ?, ?, ?, ?, 'LZ-HQ', '岚舟教育', ?, ?, ?, ?, '2027', ?, ?)"),
            {courseId, QStringLiteral("P-") + courseId, text(course.title), text(course.subject),
             text(course.teacher), text(course.targetSchoolName), text(course.majorName),
             text(course.directionId), text(course.directionName), text(course.serviceItems),
             order});
        m_courseRefs.insert(courseId, courseRef);
        // Declared outside the chapter loop so that numbering runs on through the course: after
        // four lessons in the first chapter of C27-COMM, the second starts at L05. The lessons'
        // sort_order, by contrast, restarts at 0 in each chapter.
        int lessonNumber = 0;
        for (int c = 0; c < course.chapters.size(); ++c) {
            const DemoChapter &chapter = course.chapters.at(c);
            const qint64 chapterRef = insert(
                QStringLiteral("INSERT INTO chapters (chapter_id, course_ref, title, sort_order)"
                               " VALUES (?, ?, ?, ?)"),
                {QStringLiteral("%1-CH%2").arg(courseId).arg(c + 1), courseRef, text(chapter.title),
                 c});
            for (int l = 0; l < chapter.lessons.size(); ++l) {
                const DemoLesson &lesson = chapter.lessons.at(l);
                const QString lessonId = demoLessonId(courseId, ++lessonNumber);
                const qint64 lessonRef = insert(
                    QStringLiteral("INSERT INTO lessons (lesson_id, chapter_ref, title, duration_ms,"
                                   " published, sort_order, file_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {lessonId, chapterRef, text(lesson.title), lesson.durationMs, lesson.published,
                     l, QStringLiteral("vod-") + lessonId.toLower()});
                // Appended in numbering order, unpublished lessons included, so index n holds
                // lesson number n + 1; the indexes in DemoMaterial and DemoProgress count on that.
                m_lessons[courseId].append({lessonRef, lesson.durationMs});
            }
        }
    }

    void addMaterial(const DemoMaterial &material)
    {
        const QString courseId = text(material.courseId);
        // A null QVariant is bound as NULL and marks a material for the whole course. Otherwise
        // the index picks the lesson: 1 in C27-COMM is C27-COMM-L02.
        const QVariant lessonRef = material.lessonIndex < 0
            ? QVariant()
            : QVariant(m_lessons.value(courseId).at(material.lessonIndex).ref);
        insert(QStringLiteral("INSERT INTO materials (material_id, course_ref, lesson_ref, title,"
                              " kind, file_url) VALUES (?, ?, ?, ?, ?, ?)"),
               {text(material.materialId), m_courseRefs.value(courseId), lessonRef,
                text(material.title), text(material.kind),
                QStringLiteral("https://files.example.invalid/materials/%1")
                    .arg(text(material.materialId))});
    }

    // Start times hang on m_nowMs: two sessions began 20 and 5 minutes ago with status live, the
    // third lies two days ahead with status planning. The status is plain stored text, not worked
    // out from the time, so whoever changes one has to change the other.
    void addLiveSessions()
    {
        const QString sql = QStringLiteral(
            "INSERT INTO live_sessions (live_id, course_ref, class_ref, title, subtitle, teacher,"
            " starts_at_ms, status, online, reserved, handout_count, stream_name, record_enabled,"
            " media_folder) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The stream on air is a lesson's HLS replayed: no live encoder runs on a demo
        // machine, and the lesson's media exists wherever the demo or the tests play.
        insert(sql, {QStringLiteral("LIVE-COMM-0612"), m_courseRefs.value(QStringLiteral("C27-COMM")),
                     m_classRefs.value(QStringLiteral("CLS-27-COMM-1")),
                     QStringLiteral("通信原理真题直播精讲"), QStringLiteral("数字基带传输高频考点"),
                     QStringLiteral("刘振华"), m_nowMs - 20 * minuteMs, QStringLiteral("live"), 86,
                     132, 3, QStringLiteral("comm-0612"), true, QStringLiteral("C27-COMM-L01")});
        // On air without a configured stream: the client says the stream is not set up.
        insert(sql, {QStringLiteral("LIVE-CTRL-0613"), m_courseRefs.value(QStringLiteral("C27-CTRL")),
                     m_classRefs.value(QStringLiteral("CLS-27-CTRL-1")),
                     QStringLiteral("自动控制原理阶段答疑"), QStringLiteral("根轨迹作图常见错误"),
                     QStringLiteral("马文博"), m_nowMs - 5 * minuteMs, QStringLiteral("live"), 24,
                     61, 0, QStringLiteral("ctrl-0613"), false, QStringLiteral("")});
        insert(sql, {QStringLiteral("LIVE-MATH-0615"), m_courseRefs.value(QStringLiteral("C27-MATH")),
                     QVariant(), QStringLiteral("数学一阶段答疑直播"),
                     QStringLiteral("极限与连续易错题"), QStringLiteral("吴雅琴"),
                     m_nowMs + 2 * dayMs, QStringLiteral("planning"), 0, 57, 1,
                     QStringLiteral("math-0615"), false, QStringLiteral("")});
    }

    void addAccount(const DemoAccount &demo)
    {
        AccountRow account;
        account.phone = text(demo.phone);
        account.name = text(demo.name);
        account.realName = text(demo.name);
        account.displayName = text(demo.name);
        account.role = text(demo.role);
        account.disabled = demo.disabled;
        account.password = PasswordHash::derive(text(demo.password));
        account.primaryDirection = text(demo.primaryDirection);
        account.directionName = text(demo.directionName);
        // Without a direction name the account gets neither a focus direction nor a selection
        // time, so the two are set together or not at all.
        if (!account.directionName.isEmpty()) {
            account.focusDirections = {account.directionName};
            account.directionSelectedAtMs = m_nowMs - 30 * dayMs;
        }
        account.classRef = m_classRefs.value(text(demo.classId));
        account.classLearningPending = demo.classLearningPending;
        AccountStore accounts(m_database);
        // The row has to exist first: the device binding, entitlements and progress below all
        // refer to its id.
        const qint64 accountRef = accounts.insert(account);
        if (demo.boundDevice) {
            accounts.bindDevice(accountRef, text(demo.boundDevice),
                                QStringLiteral("Veltrano Student App"), QStringLiteral("windows"),
                                m_nowMs - 10 * dayMs);
        }
        for (const DemoEntitlement &entitlement : demo.entitlements) {
            // 0 passes through as no end; other values count days from now. With -10 the
            // entitlement began 60 days ago and ended 10 days ago, so the row exists but the
            // condition in Entitlements::holdsAt no longer accepts it.
            const qint64 validUntil = entitlement.validForDays == 0
                ? 0
                : m_nowMs + entitlement.validForDays * dayMs;
            insert(QStringLiteral("INSERT INTO entitlements (account_ref, course_ref,"
                                  " student_course_name, valid_from_ms, valid_until_ms)"
                                  " VALUES (?, ?, ?, ?, ?)"),
                   {accountRef, m_courseRefs.value(text(entitlement.courseId)),
                    text(entitlement.studentCourseName), m_nowMs - 60 * dayMs, validUntil});
        }
        // Indexed because the position sets the age: three entries are dated 3, 2 and 1 days ago,
        // so the last one listed is the most recent.
        for (int i = 0; i < demo.progress.size(); ++i) {
            const DemoProgress &progress = demo.progress.at(i);
            // Copied by value because m_lessons.value() returns a temporary list; a reference
            // obtained from at() would dangle after this line.
            const SeededLesson lesson = m_lessons.value(text(progress.courseId)).at(progress.lessonIndex);
            // The cast drops any fraction. Half of 185000 ms gives 92500, which serves as watched
            // time and as position; a completed lesson gets its full length as position instead.
            const qint64 watchedMs = qint64(lesson.durationMs * progress.watchedShare);
            insert(QStringLiteral("INSERT INTO lesson_progress (account_ref, lesson_ref, position_ms,"
                                  " duration_ms, watched_ms, completed, updated_at_ms)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {accountRef, lesson.ref, progress.completed ? lesson.durationMs : watchedMs,
                    lesson.durationMs, watchedMs, progress.completed,
                    m_nowMs - (demo.progress.size() - i) * dayMs});
        }
    }

    struct SeededLesson
    {
        qint64 ref;
        qint64 durationMs;
    };

    Database &m_database;
    const qint64 m_nowMs;
    QHash<QString, qint64> m_courseRefs;
    QHash<QString, qint64> m_classRefs;
    QHash<QString, QList<SeededLesson>> m_lessons;
};

} // namespace

bool seedDemoData(Database &database, qint64 nowMs)
{
    // A single account, demo or not, is enough to stop seeding, so a second call adds nothing and
    // returns false.
    QSqlQuery count = database.run(QStringLiteral("SELECT COUNT(*) FROM accounts"));
    if (count.next() && count.value(0).toLongLong() > 0)
        return false;
    // One transaction covers both steps: if accounts stayed behind after a failed run, the check
    // above would keep a retry from completing the data.
    database.inTransaction([&database, nowMs] {
        DemoSeeder(database, nowMs).seed();
        seedDemoInteractions(database, nowMs);
    });
    return true;
}

// Rebuilds the lesson ids from the constant tables without touching the database, so the plan
// matches the seeded rows just as long as it counts lessons the way addCourse does.
QList<DemoMedia> demoMediaPlan()
{
    QHash<QString, DemoPlayback> playback;
    for (const DemoPlayback &entry : demoPlayback)
        playback.insert(text(entry.lessonId), entry);
    QList<DemoMedia> plan;
    for (const DemoCourse &course : demoCourses) {
        int lessonNumber = 0;
        for (const DemoChapter &chapter : course.chapters) {
            for (const DemoLesson &lesson : chapter.lessons) {
                // The number goes up before the skip below, so left-out lessons still use theirs:
                // in C27-COMM, L07 is unpublished and the next lesson is still L08.
                const QString lessonId = demoLessonId(text(course.courseId), ++lessonNumber);
                // Lessons not listed in demoPlayback count as mp4_hls without subtitles. Those
                // marked hls or drm stay in the plan; with L06 set to none and L07 unpublished,
                // C27-COMM adds 8 of its 10 lessons.
                const DemoPlayback entry = playback.value(lessonId, DemoPlayback{"", "mp4_hls"});
                // Students never reach unpublished lessons, and "none" has nothing to play.
                if (!lesson.published || text(entry.mode) == QStringLiteral("none"))
                    continue;
                plan.append({lessonId, text(lesson.title), lesson.durationMs,
                             text(entry.subtitleFile)});
            }
        }
    }
    return plan;
}

} // namespace server
