/*
 * Checks which processes RecorderWatch takes for screen recorders and when it signals a change.
 * Both tests point a watch at a FakeProcTree and call poll() themselves, as the interval of an
 * hour keeps the timer out. One judges a single process per data row; the other changes the tree
 * between polls and counts the signals.
 */
#include "host/linux/recorder_watch.h"
#include "fake_proc_tree.h"

#include <QSignalSpy>
#include <QtTest>

struct FakeProcess
{
    // The short name, which may be cut, while commandLine holds the full arguments.
    QString comm;
    QStringList commandLine;
};
Q_DECLARE_METATYPE(FakeProcess)

class RecorderWatchTest : public QObject
{
    Q_OBJECT
private slots:
    void detectsRecorders_data();
    void detectsRecorders();
    void signalsOnlyOnChange();
};

void RecorderWatchTest::detectsRecorders_data()
{
    QTest::addColumn<FakeProcess>("process");
    QTest::addColumn<bool>("recording");

    const auto row = [](const char *name, QString comm, QStringList commandLine, bool recording) {
        QTest::newRow(name) << FakeProcess{std::move(comm), std::move(commandLine)} << recording;
    };
    row("recorder program", "obs", {"/usr/bin/obs"}, true);
    // Linux keeps at most 15 characters in comm, so simplescreenrecorder shows up there as
    // simplescreenrec and must be known by that form.
    row("name cut to 15 characters", "simplescreenrec", {"simplescreenrecorder"}, true);
    row("wayland recorder", "wf-recorder", {"wf-recorder", "-f", "out.mp4"}, true);
    // ffmpeg is not a recorder by name alone: the screen source among its arguments decides, as
    // the transcoding row below shows.
    row("ffmpeg grabbing X11", "ffmpeg", {"ffmpeg", "-f", "x11grab", "-i", ":0.0", "out.mkv"}, true);
    row("ffmpeg grabbing KMS", "ffmpeg", {"/usr/bin/ffmpeg", "-device", "/dev/dri/card0", "-f", "kmsgrab", "-i", "-", "o.mp4"}, true);
    row("gstreamer grabbing X11", "gst-launch-1.0", {"gst-launch-1.0", "ximagesrc", "!", "videoconvert", "!", "filesink"}, true);
    // The whole pipeline is one argument here, so pipewiresrc has to be found inside it; comparing
    // whole arguments would miss it.
    row("gstreamer on pipewire", "gst-launch-1.0", {"gst-launch-1.0", "pipewiresrc path=42 ! fakesink"}, true);
    row("ffmpeg transcoding a file", "ffmpeg", {"ffmpeg", "-i", "lesson.mp4", "-c:v", "libx264", "out.m3u8"}, false);
    row("gstreamer playing a file", "gst-launch-1.0", {"gst-launch-1.0", "playbin", "uri=file:///a.mp4"}, false);
    // A source name counts only together with a capture program, not as some editor's file name.
    row("screen source named by another program", "vim", {"vim", "x11grab.txt"}, false);
    // "obsidian" begins with "obs", so a prefix match would be wrong.
    row("name that only starts like a recorder", "obsidian", {"obsidian"}, false);
    row("ordinary process", "bash", {"-bash"}, false);
    row("kernel thread", "kworker/0:1", {}, false);
}

void RecorderWatchTest::detectsRecorders()
{
    QFETCH(FakeProcess, process);
    QFETCH(bool, recording);

    FakeProcTree proc;
    // An ordinary process beside the tested one, which must not change the result.
    proc.addProcess(1, "systemd", {"/sbin/init"});
    proc.addProcess(4242, process.comm, process.commandLine);
    RecorderWatch watch(proc.root(), std::chrono::hours(1));
    watch.poll();
    QCOMPARE(watch.isRecording(), recording);
}

void RecorderWatchTest::signalsOnlyOnChange()
{
    FakeProcTree proc;
    proc.addProcess(1, "systemd", {"/sbin/init"});
    QDir(proc.root()).mkpath("self"); // not a pid: skipped
    RecorderWatch watch(proc.root(), std::chrono::hours(1));
    QSignalSpy started(&watch, &RecorderWatch::recordingStarted);
    QSignalSpy stopped(&watch, &RecorderWatch::recordingStopped);

    watch.poll();
    QCOMPARE(started.size(), 0);

    proc.addProcess(100, "obs", {"obs"});
    watch.poll();
    QCOMPARE(started.size(), 1);

    proc.addProcess(200, "ffmpeg", {"ffmpeg", "-f", "x11grab", "-i", ":0", "o.mp4"});
    watch.poll();
    // The first recorder leaves while the second runs, so the state as a whole stays "recording"
    // and neither signal may fire.
    proc.removeProcess(100);
    watch.poll();
    QCOMPARE(started.size(), 1); // one recorder still runs
    QCOMPARE(stopped.size(), 0);

    proc.removeProcess(200);
    watch.poll();
    // The extra poll finds nothing new and must not signal the stop again.
    watch.poll();
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(started.size(), 1);

    // After a full stop, a new recorder counts as a new start.
    proc.addProcess(300, "kooha", {"kooha"});
    watch.poll();
    QCOMPARE(started.size(), 2);
}

QTEST_GUILESS_MAIN(RecorderWatchTest)
#include "tst_recorder_watch.moc"
