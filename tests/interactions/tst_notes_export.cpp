/*
 * Tests note export at two levels: NotesMarkdown's rendering and file naming are called directly,
 * while NotesExport runs whole exports against a fake backend, device host and clock. The
 * documents folder is a real temporary directory, so results are read back from disk. Before each
 * test function and each data row, init() signs the account in and builds a new exporter. Tests
 * then judge an export by the files left behind, the message bar's text, the busy state and, for
 * courses, the requests the fake transport counted.
 */
#include "backend/account_summary.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "interactions/notes_export.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

TimelineEntry note(std::chrono::milliseconds position, const QString &text, bool snapshot = false)
{
    TimelineEntry entry;
    // The id comes from the position alone, so 12s gives "n12000" and two notes at the same
    // position would share an id.
    entry.id = QStringLiteral("n%1").arg(position.count());
    entry.position = position;
    entry.text = text;
    entry.isSnapshot = snapshot;
    return entry;
}

LessonRecord lesson(const QString &id, const QString &title)
{
    LessonRecord record;
    record.lessonId = id;
    record.title = title;
    return record;
}

} // namespace

class NotesExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // the file
    void documentHoldsTitlesTimeCodesAndTexts();
    void plainLine_data();
    void plainLine();
    void fileName_data();
    void fileName();
    // exporting
    void lessonGoesIntoTheDocumentsFolder();
    void secondExportNeverOverwrites();
    void failures_data();
    void failures();
    void courseKeepsOnlyTheStudentsOwnEntries();
    void courseStopsWhenALessonCannotBeRead();

private:
    // Only builds the path and creates nothing; the failure tests rely on that to check whether an
    // export made the folder.
    QString folder() const { return m_documents->filePath(QStringLiteral("VELTRANO")); }
    // Empty when the folder does not exist, so a missing folder and an empty one look alike here.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    // A file that cannot be opened reads as an empty string, which then fails the comparison with
    // the expected document.
    QString read(const QString &name) const
    {
        QFile file(QDir(folder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Expected names and headings are built from the same clock the exporter gets, so they match
    // to the second without any tolerance.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()); }
    // One plain note and one snapshot mark, so that both kinds of entry pass through every export
    // that uses it.
    LessonNotes firstLesson() const
    {
        return {QStringLiteral("第1讲 信号的分类"), {note(12s, QStringLiteral("积分的定义")), note(65s, QStringLiteral("例题三"), true)}};
    }

    // Members are destroyed in reverse order, so m_export goes before the objects its constructor
    // was given, and m_device before the host it points to.
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<FakeDeviceHost> m_host;
    std::unique_ptr<DeviceChannel> m_device;
    std::unique_ptr<MessageBar> m_messages;
    // Not rebuilt by init(), which publishes the signed-in student again instead; this undoes the
    // empty account that the "signed out" row leaves behind.
    AccountSummary m_account;
    FakeClock m_clock;
    std::unique_ptr<NotesExport> m_export;
};

void NotesExportTest::init()
{
    m_documents = std::make_unique<QTemporaryDir>();
    m_backend = std::make_unique<FakeBackend>();
    m_backend->client.setSessionToken(QStringLiteral("token"));
    // This number is expected again as "phone" in the requests a course export sends.
    m_backend->client.setAccountPhone(QStringLiteral("13800000001"));
    m_account.publish({QStringLiteral("陈思远"), QStringLiteral("13800000001"), QStringLiteral("138****0001"),
                       QStringLiteral("DV0000000000000001")});
    m_host = std::make_unique<FakeDeviceHost>();
    // The default answer for a working host; failures() replaces it under the same key to imitate
    // a host without a usable folder.
    m_host->answer(QStringLiteral("getDocumentsPath"), m_documents->path());
    m_device = std::make_unique<DeviceChannel>(m_host.get());
    m_messages = std::make_unique<MessageBar>();
    m_export = std::make_unique<NotesExport>(
        NotesExport::Dependencies{m_backend->client, m_account, *m_device, *m_messages, m_clock});
}

void NotesExportTest::documentHoldsTitlesTimeCodesAndTexts()
{
    const QList<LessonNotes> lessons{
        firstLesson(),
        {QStringLiteral("第2讲 *卷积*"), {note(3723s, QStringLiteral("两行的笔记\n- 第二行"))}},
    };
    const QString document = NotesMarkdown::document(QStringLiteral("27 信号与系统 [强化]"), lessons,
                                                     QDateTime(QDate(2026, 12, 18), QTime(10, 25)));
    // The heading counts notes and snapshots apart: 12s and 3723s are the two notes, 65s the one
    // mark. 3723s is 1 h 2 min 3 s, so it gains an hours field that the shorter times lack. The
    // line break inside the last note becomes a backslash break with a two-space indent, which
    // keeps the second line in the same list item, and its dash is escaped so that it does not
    // open a nested list.
    QCOMPARE(document, QStringLiteral("# 27 信号与系统 \\[强化\\]\n"
                                      "\n"
                                      "导出于 2026-12-18 10:25 · 共 2 节 · 笔记 2 条 · 截图标记 1 个\n"
                                      "\n"
                                      "## 第1讲 信号的分类\n"
                                      "\n"
                                      "- **00:12** 笔记：积分的定义\n"
                                      "- **01:05** 截图标记：例题三\n"
                                      "\n"
                                      "## 第2讲 \\*卷积\\*\n"
                                      "\n"
                                      "- **01:02:03** 笔记：两行的笔记\\\n"
                                      "  \\- 第二行\n"));
}

void NotesExportTest::plainLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("chinese") << "傅里叶变换的性质" << "傅里叶变换的性质";
    QTest::newRow("emphasis") << "a*b*c_d" << "a\\*b\\*c\\_d";
    QTest::newRow("html") << "<img src=x>" << "\\<img src=x\\>";
    // The round brackets stay as they are: once the square brackets are escaped, no link or image
    // can form.
    QTest::newRow("link") << "![x](y)" << "\\!\\[x\\](y)";
    QTest::newRow("heading") << "# 标题" << "\\# 标题";
    QTest::newRow("list") << "- 一" << "\\- 一";
    QTest::newRow("numbered") << "12. 二" << "12\\. 二";
    // A number with a dot opens a list only at the start of a line, so the same characters further
    // in stay unescaped.
    QTest::newRow("number inside") << "共 12. 题" << "共 12. 题";
    // Without the backslash a Markdown viewer would show "<" instead of the four characters the
    // student typed.
    QTest::newRow("entity") << "&lt;" << "\\&lt;";
}

// Texts stay plain text: nothing in them is read as Markdown.
void NotesExportTest::plainLine()
{
    QFETCH(QString, line);
    QFETCH(QString, escaped);
    QCOMPARE(NotesMarkdown::plainLine(line), escaped);
}

void NotesExportTest::fileName_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("lesson");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("name");
    QTest::newRow("lesson") << "信号与系统" << "第1讲" << 0 << "笔记-信号与系统-第1讲-20261218-102500.md";
    QTest::newRow("course") << "信号与系统" << "" << 0 << "笔记-信号与系统-20261218-102500.md";
    // Attempts count from 0 and the first has no suffix, so attempt 1 is named "-2".
    QTest::newRow("second attempt") << "信号与系统" << "" << 1 << "笔记-信号与系统-20261218-102500-2.md";
    // A run of unfit characters shrinks to one underscore: ?" between e and f gives a single "_".
    // The lesson "../x" ends up as "_x", so neither a separator nor a parent step reaches the
    // path.
    QTest::newRow("unfit characters") << "a/b\\c:d*e?\"f\"<g>|h" << "../x" << 0 << "笔记-a_b_c_d_e_f_g_h-_x-20261218-102500.md";
    // A title of blanks counts as none and gets the general word for a course; an empty lesson
    // leaves out its part together with the dash.
    QTest::newRow("no title") << "  " << "" << 0 << "笔记-课程-20261218-102500.md";
}

void NotesExportTest::fileName()
{
    QFETCH(QString, course);
    QFETCH(QString, lesson);
    QFETCH(int, attempt);
    QFETCH(QString, name);
    QCOMPARE(NotesMarkdown::fileName(course, lesson, QDateTime(QDate(2026, 12, 18), QTime(10, 25)), attempt), name);
}

void NotesExportTest::lessonGoesIntoTheDocumentsFolder()
{
    // The spy has to be connected before the export starts, or the signal would be missed.
    QSignalSpy exported(m_export.get(), &NotesExport::exported);
    awaitTask(m_export->exportLesson(QStringLiteral("信号与系统"), firstLesson()));

    const QString name = NotesMarkdown::fileName(QStringLiteral("信号与系统"), QStringLiteral("第1讲 信号的分类"), now(), 0);
    QCOMPARE(files(), QStringList{name});
    QCOMPARE(read(name), NotesMarkdown::document(QStringLiteral("信号与系统"), {firstLesson()}, now()));
    QCOMPARE(m_messages->text(), QStringLiteral("笔记已导出到 ") + QDir::toNativeSeparators(QDir(folder()).filePath(name)));
    QCOMPARE(exported.size(), 1);
    QVERIFY(!m_export->busy());
}

void NotesExportTest::secondExportNeverOverwrites()
{
    awaitTask(m_export->exportLesson(QStringLiteral("信号与系统"), firstLesson()));
    // Taken before the second export, because files() sorts by name and "-2.md" comes ahead of
    // ".md" ('-' is 0x2D, '.' is 0x2E).
    const QString first = files().first();
    LessonNotes changed = firstLesson();
    // One entry fewer makes the two documents differ, so an overwritten first file would show in
    // the last comparison.
    changed.entries.removeLast();
    awaitTask(m_export->exportLesson(QStringLiteral("信号与系统"), changed));

    QCOMPARE(files().size(), 2);
    QCOMPARE(read(first), NotesMarkdown::document(QStringLiteral("信号与系统"), {firstLesson()}, now()));
}

void NotesExportTest::failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing to export") << "empty" << "本节还没有笔记或截图标记";
    QTest::newRow("signed out") << "signed out" << "请先登录后再导出笔记";
    QTest::newRow("host names no folder") << "no folder" << "找不到当前用户文档目录";
    // A relative path is refused with the same message as no path at all.
    QTest::newRow("relative folder") << "relative" << "找不到当前用户文档目录";
    QTest::newRow("VELTRANO is a file") << "blocked" << "笔记导出失败，请检查文档目录是否可写";
}

void NotesExportTest::failures()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    LessonNotes lesson = firstLesson();
    if (situation == QLatin1String("empty"))
        lesson.entries.clear();
    if (situation == QLatin1String("signed out"))
        m_account.publish({});
    if (situation == QLatin1String("no folder"))
        m_host->answer(QStringLiteral("getDocumentsPath"), QVariant());
    if (situation == QLatin1String("relative"))
        m_host->answer(QStringLiteral("getDocumentsPath"), QStringLiteral("Documents"));
    if (situation == QLatin1String("blocked")) {
        // A plain file where the folder belongs keeps the directory from being created. It is
        // closed at the end of this block but stays on disk during the export.
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    awaitTask(m_export->exportLesson(QStringLiteral("信号与系统"), lesson));

    QCOMPARE(m_messages->text(), message);
    // Passes when there is no such directory, which includes the "blocked" row where the path is a
    // file, or when the directory exists but holds no file.
    QVERIFY(!QFileInfo(folder()).isDir() || files().isEmpty());
    QVERIFY(!m_export->busy());
}

// A course is read lesson by lesson; only the student's notes and bookmarks go in, never the
// danmaku or the discussion, and lessons without any are left out.
void NotesExportTest::courseKeepsOnlyTheStudentsOwnEntries()
{
    // The handler answers for all three lessons. Each answer carries other people's danmaku and
    // discussion, so a leak from any lesson would be noticed, and L2 gets nothing of the student's
    // own.
    m_backend->transport->respond(QStringLiteral("listLessonInteractions"), [](const Json &envelope) {
        const QString lessonId = textOf(envelope, "lessonId");
        Json answer = {{"success", true},
                       {"danmaku", Json::array({{{"content", "别人的弹幕"}}})},
                       {"discussions", Json::array({{{"content", "别人的讨论"}, {"displayName", "同学"}}})}};
        if (lessonId == QLatin1String("L1"))
            answer["notes"] = Json::array({{{"positionMs", 12000}, {"content", "积分的定义"}, {"id", "a"}}});
        if (lessonId == QLatin1String("L3"))
            answer["snapshots"] = Json::array({{{"positionMs", 65000}, {"note", "例题三"}, {"id", "b"}}});
        return answer;
    });
    CourseRecord course;
    course.courseId = QStringLiteral("C1");
    course.className = QStringLiteral("信号与系统");
    course.lessons = {lesson("L1", "第1讲"), lesson("L2", "第2讲"), lesson("L3", "第3讲")};
    QStringList progress;
    // The state may change several times with the same progress text, so repeats and the empty
    // text are skipped and only the sequence of distinct texts is compared.
    connect(m_export.get(), &NotesExport::stateChanged, this, [&] {
        if (!m_export->progressText().isEmpty() && !progress.contains(m_export->progressText()))
            progress.append(m_export->progressText());
    });

    awaitTask(m_export->exportCourse(course));

    // Progress counts the lessons read, not the lessons written: L2 has its step although it is
    // left out of the document.
    QCOMPARE(progress, (QStringList{"正在读取第 1/3 节", "正在读取第 2/3 节", "正在读取第 3/3 节"}));
    QCOMPARE(files().size(), 1);
    const QString text = read(files().first());
    // The 2 is the first digit of the year: the time follows the course name directly, with no
    // lesson title between them.
    QVERIFY(files().first().startsWith(QStringLiteral("笔记-信号与系统-2")));
    QVERIFY(text.contains(QStringLiteral("## 第1讲\n\n- **00:12** 笔记：积分的定义\n")));
    QVERIFY(text.contains(QStringLiteral("## 第3讲\n\n- **01:05** 截图标记：例题三\n")));
    QVERIFY(!text.contains(QStringLiteral("第2讲")));
    // Both the danmaku and the discussion text begin with these two characters, so one check
    // covers both.
    QVERIFY(!text.contains(QStringLiteral("别人")));
    QCOMPARE(m_backend->transport->sendCount(QStringLiteral("listLessonInteractions")), 3);
    QCOMPARE(textOf(m_backend->transport->sentFor(QStringLiteral("listLessonInteractions")).first(), "phone"),
             QStringLiteral("13800000001"));
}

void NotesExportTest::courseStopsWhenALessonCannotBeRead()
{
    // Queued answers are used up in order: the first goes to L1, the refusal below to L2, and none
    // is queued for L3.
    m_backend->transport->enqueue(QStringLiteral("listLessonInteractions"),
                                  Json{{"success", true}, {"notes", Json::array({{{"positionMs", 1000}, {"content", "一"}}})}});
    m_backend->transport->enqueue(QStringLiteral("listLessonInteractions"),
                                  Json{{"success", false}, {"msg", "课节不存在"}});
    CourseRecord course;
    course.className = QStringLiteral("信号与系统");
    course.lessons = {lesson("L1", "第1讲"), lesson("L2", "第2讲"), lesson("L3", "第3讲")};

    awaitTask(m_export->exportCourse(course));

    // The student sees the backend's own message rather than a general export failure.
    QCOMPARE(m_messages->text(), QStringLiteral("课节不存在"));
    // Two requests for three lessons: the export gives up at L2 and does not ask for L3.
    QCOMPARE(m_backend->transport->sendCount(QStringLiteral("listLessonInteractions")), 2);
    // L1 was read successfully, yet nothing of it is written; not even the folder is created.
    QVERIFY(!QFileInfo(folder()).exists());
    QVERIFY(!m_export->busy());
    QCOMPARE(m_export->progressText(), QString());
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(NotesExportTest)
#include "tst_notes_export.moc"
