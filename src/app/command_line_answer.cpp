#include "app/command_line_answer.h"

#include "app/student_command_line.h"
#include "backend/session_store.h"
#include "host/device_channel.h"
#include "host/linux/linux_device_host.h"

#include <QCoro/QCoroTask>
#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
}

// Signs the stored session out as a user sign-out does: the marker is written and the secure
// storage cleared, so the next start shows an empty sign-in form. Queue files stay.
int resetStoredSession()
{
    LinuxDeviceHost host;
    DeviceChannel device(&host);
    SessionStore store(device);
    const std::optional<QString> failure = QCoro::waitFor(store.clearStoredSession());
    if (failure) {
        print(stderr, *failure);
        return 1;
    }
    print(stdout, QStringLiteral("已退出本机保存的登录，下次启动需要重新登录；学习记录会保留。"));
    return 0;
}

} // namespace

int answerCommandLine(const StudentCommandLine &commandLine)
{
    switch (commandLine.request()) {
    case StudentCommandLine::Request::ShowHelp:
        print(stdout, commandLine.helpText());
        return 0;
    case StudentCommandLine::Request::ShowVersion:
        print(stdout, StudentCommandLine::versionText());
        return 0;
    case StudentCommandLine::Request::ResetSession:
        return resetStoredSession();
    case StudentCommandLine::Request::UsageError:
        print(stderr, commandLine.errorText());
        return StudentCommandLine::usageErrorExitCode;
    case StudentCommandLine::Request::RunClient:
        break; // the caller opens the window instead
    }
    return 0;
}
