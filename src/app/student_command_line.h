#pragma once

#include <QCommandLineParser>
#include <QStringList>

// The client's command line. It is read before any application object exists, so that
// --help, --version and --reset-session answer without a display; Qt's own single-dash
// options (-platform, -style, …) are therefore not taken: their environment variables
// (QT_QPA_PLATFORM, …) are. Anything the client does not know is a usage error.
class StudentCommandLine
{
public:
    enum class Request { RunClient, ShowHelp, ShowVersion, ResetSession, UsageError };
    static constexpr int usageErrorExitCode = 2;

    // `arguments` as the process got them, the program first.
    explicit StudentCommandLine(const QStringList &arguments);
    static QStringList argumentsOf(int argc, char **argv);

    Request request() const { return m_request; }
    // The usage line and the options; the program is named from the application object.
    QString helpText() const;
    // The program's name and version, as `--version` prints them.
    static QString versionText();
    // What was wrong, with a pointer to --help; empty unless request() is UsageError.
    QString errorText() const { return m_error; }

private:
    QCommandLineParser m_parser;
    Request m_request = Request::RunClient;
    QString m_error;
};
