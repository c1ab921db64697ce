/*
 * Finds out whether a screen recorder is running by reading the process directories under the proc
 * root. Each timer tick calls poll, which scans the entries until isRecorder accepts one and
 * signals only when the outcome differs from the previous look. The timer runs only after start,
 * but poll can also be called directly.
 */
#include "host/linux/recorder_watch.h"

#include <QDir>
#include <QFile>

namespace {

// Programs whose only job is recording the screen.
const QStringList recorderPrograms = {
    QStringLiteral("obs"),
    QStringLiteral("simplescreenrecorder"),
    QStringLiteral("kazam"),
    QStringLiteral("recordmydesktop"),
    QStringLiteral("vokoscreen"),
    QStringLiteral("vokoscreenNG"),
    QStringLiteral("peek"),
    QStringLiteral("kooha"),
    QStringLiteral("wf-recorder"),
    QStringLiteral("wl-screenrec"),
    QStringLiteral("gpu-screen-recorder"),
    QStringLiteral("byzanz-record"),
};

// General media tools count only when their command line names a screen source.
const QStringList screenSources = {
    QStringLiteral("x11grab"),
    QStringLiteral("kmsgrab"),
    QStringLiteral("ximagesrc"),
    QStringLiteral("pipewiresrc"),
};

// The kernel keeps at most 15 characters of a program's name in `comm`.
constexpr qsizetype commLength = 15;

// The prefix test covers versioned names such as gst-launch-1.0, which at 14 characters still fits
// into `comm` whole.
bool isMediaTool(const QString &comm)
{
    return comm == QLatin1String("ffmpeg") || comm.startsWith(QLatin1String("gst-launch"));
}

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

RecorderWatch::RecorderWatch(QString procRoot, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_procRoot(std::move(procRoot))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &RecorderWatch::poll);
}

void RecorderWatch::start()
{
    m_timer.start();
}

void RecorderWatch::poll()
{
    const bool recording = anyRecorderRunning();
    // Two recorders that overlap give one start signal, and the stop signal waits for a look that
    // finds neither.
    if (recording == m_recording)
        return;
    // Stored before the signal goes out, so a directly connected slot that asks isRecording sees
    // the new state.
    m_recording = recording;
    if (recording)
        emit recordingStarted();
    else
        emit recordingStopped();
}

bool RecorderWatch::isRecorder(const QString &comm, const QStringList &commandLine)
{
    for (const QString &program : recorderPrograms) {
        // Names are cut to what the kernel keeps: simplescreenrecorder has 20 characters and
        // appears as simplescreenrec, while obs is compared unchanged.
        if (comm == program.left(commLength))
            return true;
    }
    if (!isMediaTool(comm))
        return false;
    for (const QString &argument : commandLine) {
        for (const QString &source : screenSources) {
            if (argument.contains(source))
                return true;
        }
    }
    return false;
}

bool RecorderWatch::anyRecorderRunning() const
{
    const QDir proc(m_procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        // The proc root also holds directories such as sys that are not processes; toUInt clears
        // the flag for those names.
        bool isPid = false;
        pid.toUInt(&isPid);
        if (!isPid)
            continue;
        // A process may end between listing and reading: it then reads as empty.
        const QString comm =
            QString::fromUtf8(readProcFile(proc.filePath(pid + QStringLiteral("/comm")))).trimmed();
        if (comm.isEmpty())
            continue;
        QStringList commandLine;
        // isRecorder looks at the command line only for media tools, so other processes are spared
        // the second file read.
        if (isMediaTool(comm)) {
            const QByteArray raw = readProcFile(proc.filePath(pid + QStringLiteral("/cmdline")));
            // The kernel ends each argument with a NUL, so the split leaves an empty last piece,
            // which matches no screen source.
            for (const QByteArray &argument : raw.split('\0'))
                commandLine.append(QString::fromUtf8(argument));
        }
        if (isRecorder(comm, commandLine))
            return true;
    }
    return false;
}
