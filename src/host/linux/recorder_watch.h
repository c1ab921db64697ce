#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>

// Watches the process list for running screen recorders: known recorder programs, and
// ffmpeg or GStreamer pipelines that grab the screen. Signals when the first one appears
// and when the last one is gone.
class RecorderWatch : public QObject
{
    Q_OBJECT
public:
    explicit RecorderWatch(QString procRoot = QStringLiteral("/proc"),
                           std::chrono::milliseconds interval = std::chrono::seconds(3),
                           QObject *parent = nullptr);

    // Polls every interval from now on; the first look is one interval away.
    void start();
    // One look at the process list.
    void poll();
    bool isRecording() const { return m_recording; }

    // Whether a process with this `comm` name and command line is recording the screen.
    static bool isRecorder(const QString &comm, const QStringList &commandLine);

signals:
    void recordingStarted();
    void recordingStopped();

private:
    bool anyRecorderRunning() const;

    QString m_procRoot;
    QTimer m_timer;
    bool m_recording = false;
};
