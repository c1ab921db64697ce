/*
 * Turns the arguments into a single Request, and into an error text when they can't be used. The
 * constructor does all the parsing, and the accessors only read its result. Errors are tested
 * before options, so "--help --bogus" is a usage error, while "--version --help" shows the help.
 * The application name has to be set beforehand, because the error texts and the version line
 * contain it.
 */
#include "app/student_command_line.h"

#include <QCoreApplication>

namespace {

// The argument that named the option `name` as the user typed it ("--bogus", "-platform").
QString asTyped(const QString &name, const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        // The parser reports names without dashes or value: for "--bogus=3" it reports "bogus",
        // which matches here and gives back "--bogus". "-platform" loses its single dash in the
        // same way.
        const QString withoutDashes = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (argument.startsWith(QLatin1Char('-')) && withoutDashes.section(QLatin1Char('='), 0, 0) == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return name;
}

} // namespace

StudentCommandLine::StudentCommandLine(const QStringList &arguments)
{
    // "-platform" reads as one unknown option, not as the letters -p -l -a …
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(QStringLiteral("岚舟教育：考研录播课与直播课的学生客户端。"
                                                      "不带选项时打开客户端窗口。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助并退出。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本并退出。"));
    const QCommandLineOption resetSession(
        QStringLiteral("reset-session"),
        QStringLiteral("退出本机保存的登录，下次启动需重新登录；学习记录会保留。"));
    m_parser.addOptions({help, version, resetSession});

    const QString program = QCoreApplication::applicationName();
    if (!m_parser.parse(arguments)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        // Without an unknown name the parser's own text is used, as for "--help=3", where an
        // option that takes no value was given one.
        const QString reason =
            unknown.isEmpty()
                ? m_parser.errorText()
                : QStringLiteral("未知选项 %1").arg(asTyped(unknown.constFirst(), arguments));
        // Both values go into one arg call, so a "%1" typed by the user is not itself replaced.
        m_error = QStringLiteral("%1：%2\n运行 %1 --help 查看可用的选项。").arg(program, reason);
        m_request = Request::UsageError;
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("%1：不接受参数 %2\n运行 %1 --help 查看可用的选项。")
                      .arg(program, m_parser.positionalArguments().constFirst());
        m_request = Request::UsageError;
    } else if (m_parser.isSet(help)) {
        m_request = Request::ShowHelp;
    } else if (m_parser.isSet(version)) {
        m_request = Request::ShowVersion;
    } else if (m_parser.isSet(resetSession)) {
        m_request = Request::ResetSession;
    }
}

QStringList StudentCommandLine::argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    // The process receives bytes in the local encoding, which are decoded before parsing.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QString StudentCommandLine::helpText() const
{
    return m_parser.helpText();
}

QString StudentCommandLine::versionText()
{
    return QCoreApplication::applicationName() + QLatin1Char(' ')
           + QCoreApplication::applicationVersion();
}
