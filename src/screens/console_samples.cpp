/*
 * Builds the fixed content of the console pages as nested maps, plus the typed lists and form
 * values of the course operations page. ConsolePageContent::setPage passes a key to page(), which
 * finds the matching builder and runs it. The builders share small helpers that fix the key names,
 * and the getters of ConsolePageContent read the same keys back. A key spelled differently on the
 * two sides shows up as an empty text or list, not as an error.
 */
#include "screens/console_samples.h"

#include "catalogue/course_labels.h"

namespace ConsoleSamples {

namespace {

// Material Icons code points of the rows.
constexpr char16_t glyphSchool[] = u"\ue80c";
constexpr char16_t glyphWarning[] = u"\ue002";
constexpr char16_t glyphPerson[] = u"\ue7fd";
constexpr char16_t glyphLive[] = u"\ue639";
constexpr char16_t glyphReplay[] = u"\ue04a";
constexpr char16_t glyphCloud[] = u"\ue2c3";
constexpr char16_t glyphClass[] = u"\ue7ef";
constexpr char16_t glyphVerified[] = u"\ue8e8";
constexpr char16_t glyphDelivery[] = u"\ue862";
constexpr char16_t glyphSync[] = u"\ue627";

// The literals hold Chinese text in UTF-8; reading them as Latin-1 would turn each byte into a
// character of its own.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

QVariantMap tile(const char *label, const char *value, const char *note)
{
    return {{QStringLiteral("label"), u8(label)}, {QStringLiteral("value"), u8(value)},
            {QStringLiteral("note"), u8(note)}};
}

// Takes ready-made strings, for rows whose title or text is put together at run time. The opens
// value is read as Latin-1, so it must stay plain ASCII, as page keys are.
QVariantMap row(const char16_t *glyph, const QString &title, const QString &text, const char *chip,
                const char *opens = "")
{
    return {{QStringLiteral("glyph"), QString::fromUtf16(glyph)},
            {QStringLiteral("title"), title},
            {QStringLiteral("text"), text},
            {QStringLiteral("chip"), u8(chip)},
            {QStringLiteral("opens"), QString::fromLatin1(opens)}};
}

// For rows made of literals, which match const char * better than QString. The call inside passes
// QStrings and so reaches the other overload instead of itself.
QVariantMap row(const char16_t *glyph, const char *title, const char *text, const char *chip,
                const char *opens = "")
{
    return row(glyph, u8(title), u8(text), chip, opens);
}

// The three heading fields that most builders start from. Whatever a page does not add stays
// absent from its map, and the getters of ConsolePageContent turn an absent key into an empty
// string or list.
QVariantMap frame(const char *tag, const char *title, const char *subtitle)
{
    return {{QStringLiteral("tag"), u8(tag)}, {QStringLiteral("title"), u8(title)},
            {QStringLiteral("subtitle"), u8(subtitle)}};
}

QVariantMap overviewPage()
{
    QVariantMap page = frame("SCHOOL OWNER", "院校负责人工作台", "学员 · 课程 · 直播 · 风控");
    page[QStringLiteral("tiles")] = QVariantList{tile("本院学员", "312", "通信电子方向"),
                                                 tile("今日学习", "76%", "活跃率"),
                                                 tile("直播预约", "248", "今晚 20:00"),
                                                 tile("风险账号", "3", "需核验")};
    page[QStringLiteral("heading")] = u8("本院动态");
    page[QStringLiteral("rows")] = QVariantList{
        row(glyphSchool, "深圳通信电子班", "312 名学员 · 课程完成率 64% · 近 7 日活跃稳定", "查看"),
        row(glyphWarning, "学习预警", "9 名学员 · 连续 3 天未学习", "处理")};
    return page;
}

QVariantMap studentsPage()
{
    struct Student
    {
        const char *label;
        int progress;
        const char *course;
        const char *state;
    };
    const Student list[] = {{"已绑定学员 A", 72, "信号与系统基础课", "稳定"},
                            {"电网就业学员 6318", 48, "电网就业笔面一体班", "需提醒"},
                            {"专项服务学员 2046", 36, "复试表达训练营", "待跟进"}};
    QVariantMap page = frame("STUDENT MONITOR", "学员监控", "深圳通信电子班 · 312 人");
    QVariantList rows;
    for (const Student &s : list) {
        // The percent sign after %1 is literal, because no digit follows it. The first student
        // gives the title "已绑定学员 A · 72%" and the text "信号与系统基础课 · 稳定".
        rows.append(row(glyphPerson, u8(s.label) + QStringLiteral(" · %1%").arg(s.progress),
                        u8(s.course) + QStringLiteral(" · ") + u8(s.state), "学情"));
    }
    page[QStringLiteral("rows")] = rows;
    return page;
}

// Only the heading comes from here; the form, schools, classes and starting rows have their own
// functions below, as typed values rather than maps.
QVariantMap coursesPage()
{
    return frame("COURSE OPS", "课程工作台", "学校 · 班级 · 直播 · 录播");
}

QVariantMap livePage()
{
    QVariantMap page = frame("LIVE OPS", "直播交付", "开播 · 到课 · 回放");
    // A map inside the page's map, which the view class reads through inner(). The title's format
    // comes from classLabel, given the class name and a list of one school.
    page[QStringLiteral("liveCard")] = QVariantMap{
        {QStringLiteral("chip"), u8("今晚 20:00")},
        {QStringLiteral("title"), classLabel(u8("27考研通信电子全程班"), {u8("深圳通信电子学院")})},
        {QStringLiteral("button"), u8("进入直播间")}};
    // Only the first row names a page to open; the second leaves opens at its empty default.
    page[QStringLiteral("rows")] = QVariantList{
        row(glyphLive, "今晚择校直播", "预约 842 · 已授权 828 · 待核验 14", "开播", "liveConsole"),
        row(glyphReplay, "回放转码队列", "3 条回放 · 切片加密", "转码")};
    return page;
}

QVariantMap hubPage()
{
    QVariantMap page = frame("HEADQUARTERS", "总负责人中枢", "商业 · 院校 · 风控");
    page[QStringLiteral("tiles")] = QVariantList{tile("总学员", "18,426", "App 已激活"),
                                                 tile("课程开通", "42,018", "有效学员"),
                                                 tile("直播峰值", "3,284", "并发在线"),
                                                 tile("拦截风险", "219", "本周设备异常")};
    page[QStringLiteral("heading")] = u8("核心链路");
    // Steps carry label and text, while tiles carry label, value and note, so tile() cannot build
    // them.
    auto step = [](const char *label, const char *text) {
        return QVariantMap{{QStringLiteral("label"), u8(label)}, {QStringLiteral("text"), u8(text)}};
    };
    page[QStringLiteral("steps")] = QVariantList{step("成交", "小程序完成支付后，后台同步课程开通记录。"),
                                                 step("授权", "账号 · 课程包 · 班级"),
                                                 step("播放", "DRM、动态水印、设备绑定同时校验。"),
                                                 step("审计", "负责人操作、学员登录、播放会话全量留痕。")};
    return page;
}

QVariantMap schoolsPage()
{
    struct Institution
    {
        const char *name;
        const char *teacher;
        int students;
        int health;
    };
    const Institution list[] = {{"深圳通信电子班", "陈启明", 312, 94},
                                {"华东电网就业营", "周立航", 428, 91},
                                {"复试表达集训组", "林晓楠", 186, 88}};
    QVariantMap page = frame("INSTITUTIONS", "院校与团队", "总部可以查看所有院校负责人和交付健康度。");
    QVariantList rows;
    for (const Institution &s : list) {
        // Each arg() fills the lowest marker left, so the order must stay teacher, students,
        // health. The first entry ends in "学员 312 · 交付健康度 94%". A teacher's name must not contain
        // a marker such as %2, or the next arg() would fill that too.
        rows.append(row(glyphSchool, u8(s.name),
                        QStringLiteral("负责人：%1 · 学员 %2 · 交付健康度 %3%")
                            .arg(u8(s.teacher))
                            .arg(s.students)
                            .arg(s.health),
                        "进入"));
    }
    page[QStringLiteral("rows")] = rows;
    return page;
}

QVariantMap ordersPage()
{
    QVariantMap page = frame("COMMERCE OPS", "商城与课程", "小程序成交 · App 发课");
    page[QStringLiteral("tiles")] = QVariantList{tile("今日成交", "128", "小程序订单"),
                                                 tile("自动发课", "99.2%", "成功率"),
                                                 tile("待售后", "17", "退款/换课/延期"),
                                                 tile("到账核对", "¥286k", "今日流水")};
    page[QStringLiteral("rows")] = QVariantList{
        row(glyphDelivery, "课程交付", "订单完成、课程发放和售后核验统一回写。", "核对"),
        row(glyphSync, "商城订单同步", "订单完成 · 课程发放 · 人工队列", "同步")};
    return page;
}

QVariantMap securityPage()
{
    QVariantMap page = frame("SECURITY", "账号与安全", "负责人账号启用更严格的登录校验和操作审计。");
    // Another nested map read through inner(); its keys title, text and line must match the
    // account getters.
    page[QStringLiteral("accountCard")] = QVariantMap{{QStringLiteral("title"), u8("负责人账号")},
                                                      {QStringLiteral("text"), u8("岚舟教育 · 运营管理")},
                                                      {QStringLiteral("line"), u8("手机号已绑定 · 动态口令已开启")}};
    // Joins the facts into one string, so the view gets a single text per platform: the tablet
    // line becomes "同手机策略 · 限制外接投屏 · 适配中". The list may have any length.
    auto line = [](const char *platform, std::initializer_list<const char *> facts) {
        QStringList texts;
        for (const char *fact : facts)
            texts.append(u8(fact));
        return QVariantMap{{QStringLiteral("platform"), u8(platform)},
                           {QStringLiteral("facts"), texts.join(QStringLiteral(" · "))}};
    };
    page[QStringLiteral("matrix")] = QVariantList{
        line("Android / 鸿蒙兼容", {"禁止截屏录制", "硬件解码 + 水印", "优先支持"}),
        line("iPhone / iPad", {"录屏检测遮罩", "FairPlay 授权链", "可上线"}),
        line("平板大屏", {"同手机策略", "限制外接投屏", "适配中"}),
        line("电脑端", {"仅管理后台", "不开放高价值播放", "后置"})};
    return page;
}

// Built without frame() because this page has no tag; tag() then gives an empty string.
QVariantMap liveConsolePage()
{
    QVariantMap page;
    page[QStringLiteral("title")] = u8("负责人直播控制台");
    page[QStringLiteral("subtitle")] = u8("岚舟教育教研组 · 27考研通信电子全程班");
    page[QStringLiteral("rows")] = QVariantList{row(glyphCloud, "云端录制", "直播结束后进入 27 信号与系统基础课回放队列", "开启"),
            row(glyphClass, "班级范围", "深圳通信电子学院 · 27 考研通信电子全程班", "842"),
            row(glyphVerified, "播放校验", "课程包 · 学校 · 班级", "通过")};
    return page;
}

// Sets nothing but the status lines, so title, subtitle and rows read as empty for this key.
QVariantMap detailPage()
{
    auto line = [](const char *label, const char *value) {
        return QVariantMap{{QStringLiteral("label"), u8(label)}, {QStringLiteral("value"), u8(value)}};
    };
    QVariantMap page;
    page[QStringLiteral("statusLines")] =
        QVariantList{line("账号状态", "已同步"), line("设备校验", "已通过"), line("数据安全", "已记录")};
    return page;
}

} // namespace

// The two ids must belong together: in classes(), "sz-a" has the school id "sz-comm". When either
// list changes, this pair has to be kept in step.
CourseForm initialForm()
{
    return {u8("信号与系统强化直播课"), defaultTeacher(), QStringLiteral("2026-05-20 20:00"),
            QStringLiteral("sz-comm"), QStringLiteral("sz-a"), CourseContentKind::live};
}

const QList<School> &schools()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The ids are what ClassRoom::schoolId and the form's schoolId refer to.
    static const QList<School> list = {{QStringLiteral("sz-comm"), u8("深圳通信电子学院")},
                                       {QStringLiteral("hd-grid"), u8("华东电网就业营")},
                                       {QStringLiteral("fs-elite"), u8("复试表达集训组")}};
    return list;
}

const QList<ClassRoom> &classes()
{
    // Each entry is id, school id, name. The second field must be an id from schools(): "sz-comm"
    // has two classes here, the other two schools one each.
    static const QList<ClassRoom> list = {
        {QStringLiteral("sz-a"), QStringLiteral("sz-comm"), u8("27考研通信电子全程班")},
        {QStringLiteral("sz-b"), QStringLiteral("sz-comm"), u8("27考研通信电子B班")},
        {QStringLiteral("hd-a"), QStringLiteral("hd-grid"), u8("电网就业冲刺一班")},
        {QStringLiteral("fs-a"), QStringLiteral("fs-elite"), u8("复试表达小班")}};
    return list;
}

// Returned by value, so a caller can add or change rows without altering the samples. The values
// follow the field order of CourseRow, where the number is count: 312, 842 and 228.
QList<CourseRow> initialCourses()
{
    const QString school = u8("深圳通信电子学院");
    const QString klass = u8("27考研通信电子全程班");
    return {{u8("27 信号与系统基础课"), school, klass, CourseContentKind::package, u8("远航哥"), u8("长期班"), 312,
             u8("已发布")},
            {u8("通信电子择校直播课"), school, klass, CourseContentKind::live, u8("岚舟教育教研组"),
             u8("2026-05-20 20:00"), 842, u8("待开播")},
            {u8("27 信号与系统课后回放"), school, klass, CourseContentKind::recording, u8("远航哥"), u8("已上线"),
             228, u8("可观看")}};
}

QString defaultTeacher()
{
    return u8("远航哥");
}

// Builds the map anew on each call, and only for the key asked for, since the table holds function
// pointers rather than finished maps. The comparison is case-sensitive, so "Hub" matches nothing
// and gives an empty map.
QVariantMap page(const QString &key)
{
    using Builder = QVariantMap (*)();
    // A new page needs an entry here as well as a builder, or its key counts as unknown.
    static const QList<std::pair<const char *, Builder>> builders = {
        {"overview", overviewPage}, {"students", studentsPage}, {"courses", coursesPage}, {"live", livePage},
        {"hub", hubPage},           {"schools", schoolsPage},   {"orders", ordersPage},   {"security", securityPage},
        {"liveConsole", liveConsolePage}, {"detail", detailPage}};
    for (const auto &[name, build] : builders) {
        if (key == QLatin1String(name))
            return build();
    }
    return {};
}

} // namespace ConsoleSamples

// Setting the current key again emits nothing. Otherwise the key and the content are both replaced
// before changed(), because every property notifies through that one signal and is re-read then.
// An unknown key is still stored, with empty content. As the key starts out empty, setting ""
// first has no effect.
void ConsolePageContent::setPage(const QString &page)
{
    if (page == m_page)
        return;
    m_page = page;
    m_content = ConsoleSamples::page(page);
    emit changed();
}
