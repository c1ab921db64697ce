#pragma once

#include "server/captures/capture_queue.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

class Clock;

namespace server {

class CaptureFaults;
class Database;
struct CaptureJob;
class MediaLibrary;

// Renders cloud capture jobs one at a time, off the request path, taking the accounts with
// waiting jobs in turn (CaptureQueue): ffmpeg takes the frame of the lesson's MP4 at the
// job's position and draws the job's watermark over it (tiled and as a badge in the lower
// right corner, with the CJK font) into a PNG, which the job keeps. A job's render is
// marked started before it runs (its unit is spent from then on, deleted or not); a render
// that fails, yields no picture or outlasts its time limit fails the job and refunds its
// unit. Jobs the hold switch keeps back, and a render the stall switch holds, wait until
// release().
//
// Several instances may share the database: each renders the jobs it claims (its own new
// ones at once, and every few seconds, while idle, any job nobody holds), renews its
// leases while it lives and gives its jobs back when it stops; the jobs of an instance that
// died are taken over once its leases end. A database failure leaves a job pending, to be
// looked for again.
class CaptureRenderer : public QObject
{
    Q_OBJECT

public:
    // How long a claim holds without renewal: longer than a render's time limit.
    static constexpr qint64 leaseMs = 60'000;

    // instanceId names this instance in the jobs it claims.
    CaptureRenderer(Database &database, const MediaLibrary &library, const CaptureFaults &faults,
                    const Clock &clock, QString instanceId, QObject *parent = nullptr);
    // Gives the jobs it holds back, for another instance (or the next start) to render.
    ~CaptureRenderer() override;

    // Renders the job when no other instance has claimed it.
    void enqueue(const QString &jobId);
    // Starts looking for jobs nobody holds (left by the last run, or by a dead instance),
    // now and every few seconds.
    void start();
    // Queues again the jobs the hold switch kept back, and goes on with a render the stall
    // switch held; each meets the switches anew.
    void release();

private:
    // Renews the leases held and, while idle, queues the jobs nobody holds.
    void lookForWork();
    // Claims and starts queued jobs until one renders.
    void startNext();
    // Takes the job up as the current one and starts its render (unless the stall switch
    // holds it).
    void begin(const CaptureJob &job);
    // Goes on with the render the stall switch held, once the switch is off for its lesson.
    void resumeStalled();
    // Starts ffmpeg for the current job; false when its media or its work files are missing.
    bool startRender(const CaptureJob &job);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    // Ends the running render with its picture, or as failed when png is empty.
    void settle(const QByteArray &png);
    void failAndRefund(const QString &jobId);
    // The ffmpeg arguments for the frame of mediaFile at positionMs with the watermark
    // text in textFile; empty when a path could not be written into a filter safely.
    static QStringList ffmpegArguments(const QString &mediaFile, qint64 positionMs,
                                       const QString &textFile);

    Database &m_database;
    const MediaLibrary &m_library;
    const CaptureFaults &m_faults;
    const Clock &m_clock;
    const QString m_instanceId;
    QTimer m_lookForWork;
    CaptureQueue m_queue;
    QStringList m_held;
    QString m_current; // the job being rendered; empty while idle
    bool m_stalled = false; // the current job's render waits for the stall switch
    QProcess m_ffmpeg;
    QByteArray m_output;
    bool m_outputTooLarge = false;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QTimer m_timeLimit;
};

} // namespace server
