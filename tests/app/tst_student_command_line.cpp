/*
 * Feeds argument lists to StudentCommandLine and checks the request it settles on, the error text
 * and the help text. Rows built in requests_data() are run one at a time by requests(), which puts
 * the program name in front and then reads the parsed object. An error text is expected for a
 * usage error and must be empty for the other requests.
 */
#include "app/student_command_line.h"

#include <QtTest>

// Lets Request travel through QVariant, which the test table's column and QFETCH rely on.
Q_DECLARE_METATYPE(StudentCommandLine::Request)

using Request = StudentCommandLine::Request;

// The client's command line: what each argument list asks for, and what a usage error says.
class StudentCommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; without it the application name would default to the test
    // executable's.
    void initTestCase() { QCoreApplication::setApplicationName("veltrano-student"); }

    void requests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("errorNames");

        QTest::newRow("nothing opens the window") << QStringList{} << Request::RunClient << "";
        QTest::newRow("--help") << QStringList{"--help"} << Request::ShowHelp << "";
        QTest::newRow("-h") << QStringList{"-h"} << Request::ShowHelp << "";
        QTest::newRow("--version") << QStringList{"--version"} << Request::ShowVersion << "";
        QTest::newRow("-v") << QStringList{"-v"} << Request::ShowVersion << "";
        QTest::newRow("--reset-session") << QStringList{"--reset-session"} << Request::ResetSession
                                         << "";
        QTest::newRow("help wins over a reset")
            << QStringList{"--reset-session", "--help"} << Request::ShowHelp << "";
        // The valid reset ahead of it does not count: one unknown option turns the whole list into
        // a usage error.
        QTest::newRow("unknown long option")
            << QStringList{"--reset-session", "--bogus"} << Request::UsageError << "--bogus";
        QTest::newRow("unknown option with a value")
            << QStringList{"--profile=x"} << Request::UsageError << "--profile";
        QTest::newRow("Qt's own option is not taken")
            << QStringList{"-platform", "offscreen"} << Request::UsageError << "-platform";
        QTest::newRow("argument") << QStringList{"lesson.mp4"} << Request::UsageError
                                  << "lesson.mp4";
        QTest::newRow("value for a switch") << QStringList{"--version=2"} << Request::UsageError
                                            << "version";
    }
    void requests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Request, request);
        QFETCH(QString, errorNames);

        const StudentCommandLine commandLine(QStringList{"veltrano-student"} + arguments);
        QCOMPARE(commandLine.request(), request);
        if (request == Request::UsageError) {
            // A substring is enough, so the wording around the name can change without breaking
            // the rows.
            QVERIFY2(commandLine.errorText().contains(errorNames), qPrintable(commandLine.errorText()));
            QVERIFY(commandLine.errorText().contains("veltrano-student --help"));
        } else {
            QVERIFY(commandLine.errorText().isEmpty());
        }
    }

    void helpListsEveryOption()
    {
        const QString help = StudentCommandLine({"veltrano-student", "--help"}).helpText();
        // Written by hand, so a new option has to be added here to be covered.
        for (const char *option : {"--help", "--version", "--reset-session"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(StudentCommandLineTest)
#include "tst_student_command_line.moc"
