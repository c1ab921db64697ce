/*
 * Drives a single ffmpeg process through Qt signals. Job ids come in through enqueue, whether from
 * a caller, the periodic look or release; startNext claims one, begin marks it started and
 * startRender launches the process. When ffmpeg ends, onFinished judges its output and settle
 * stores or fails the job, then calls startNext for the next one. m_current ties this together:
 * while it holds an id, new jobs only wait in m_queue, so it must be cleared when a render ends.
 * Nothing here locks, so all calls belong on the object's own thread.
 */
#include "server/captures/capture_renderer.h"

#include "core/clock.h"
#include "server/captures/capture_faults.h"
#include "server/captures/capture_jobs.h"
#include "server/http/request_log_line.h"
#include "server/media/media_library.h"
#include "server/storage/database.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace server {

namespace {

const QString cjkFont = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
// Half of leaseMs (60'000), so a render is cut off well before the claim made for it could run
// out.
constexpr int renderLimitMs = 30'000;
// How often the renderer renews its leases and looks for jobs nobody holds.
constexpr int lookForWorkMs = 2'000;
// Jobs queued from one look.
constexpr int claimableAtOnce = 16;
// A PNG of a 1080p frame stays far below this.
constexpr qsizetype maxPngBytes = 16 * 1024 * 1024;
const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// Paths go into the filter graph as they are: only characters that mean nothing there.
bool filterSafe(const QString &path)
{
    // A colon, comma, quote or backslash would split or escape a filter option, so a path with one
    // is refused; so is an empty path, as + needs one character.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._-]+$"));
    return plain.match(path).hasMatch();
}

void logSettled(const QString &jobId, const char *outcome)
{
    writeLogLine(QStringLiteral("%1 capture-render job=%2 outcome=%3")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), jobId,
                          QLatin1String(outcome)));
}

// Runs work; a database failure is logged as step's and leaves the jobs as they were
// (pending ones are looked for again: a database that fails now may answer then).
template<typename Work>
void guarded(const char *step, Work &&work)
{
    // Only DatabaseError stops here. The rest of work is skipped without the caller being told, so
    // begin and lookForWork read a variable set inside it.
    try {
        work();
    } catch (const DatabaseError &error) {
        writeLogLine(QStringLiteral("%1 capture-render %2 failed: %3")
                         .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                              QLatin1String(step), QString::fromUtf8(error.what())));
    }
}

QString drawText(const QString &textFile, const QString &style, const QString &x, const QString &y)
{
    // The watermark is read from a file, so names need no escaping in the graph, and
    // expansion=none draws a % as it is. At a height of 1080, h/24 gives 45-pixel text.
    return QStringLiteral("drawtext=fontfile=%1:textfile=%2:expansion=none:fontsize=h/24:%3:x=%4:y=%5")
        .arg(cjkFont, textFile, style, x, y);
}

} // namespace

CaptureRenderer::CaptureRenderer(Database &database, const MediaLibrary &library,
                                 const CaptureFaults &faults, const Clock &clock,
                                 QString instanceId, QObject *parent)
    : QObject(parent), m_database(database), m_library(library), m_faults(faults), m_clock(clock),
      m_instanceId(std::move(instanceId))
{
    m_ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    m_ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
    m_ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_ffmpeg, &QProcess::readyReadStandardOutput, this, [this] {
        m_output += m_ffmpeg.readAllStandardOutput();
        if (m_output.size() > maxPngBytes && !m_outputTooLarge) {
            // Past the limit the kill makes QProcess emit finished, and onFinished sees this flag
            // and fails the job.
            m_outputTooLarge = true;
            m_ffmpeg.kill();
        }
    });
    connect(&m_ffmpeg, &QProcess::finished, this, &CaptureRenderer::onFinished);
    // A program that cannot start never finishes: its job fails. Queued, as start() may
    // report this before it returns.
    connect(
        &m_ffmpeg, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart && !m_current.isEmpty())
                settle({});
        },
        Qt::QueuedConnection);
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(renderLimitMs);
    // Kill also ends in finished, with CrashExit, so a timeout takes the ordinary path through
    // onFinished.
    connect(&m_timeLimit, &QTimer::timeout, &m_ffmpeg, &QProcess::kill);
    m_lookForWork.setInterval(lookForWorkMs);
    m_lookForWork.callOnTimeout(this, &CaptureRenderer::lookForWork);
}

CaptureRenderer::~CaptureRenderer()
{
    // A job cut short stays pending, and goes back for whoever renders next.
    m_ffmpeg.disconnect(this);
    // With its signals cut above, the killed process cannot reach onFinished, which would fail and
    // refund the job.
    m_ffmpeg.kill();
    m_ffmpeg.waitForFinished();
    guarded("release", [this] { CaptureJobs(m_database).releaseLeases(m_instanceId); });
}

void CaptureRenderer::enqueue(const QString &jobId)
{
    // A job already rendering, waiting or held is not queued twice; the periodic look may offer
    // the same id again.
    if (m_current == jobId || m_queue.contains(jobId) || m_held.contains(jobId))
        return;
    guarded("enqueue", [&] {
        if (const std::optional<CaptureJob> job = CaptureJobs(m_database).find(jobId))
            m_queue.push(job->accountRef, jobId);
    });
    if (m_current.isEmpty())
        startNext();
}

void CaptureRenderer::start()
{
    lookForWork();
    m_lookForWork.start();
}

void CaptureRenderer::lookForWork()
{
    QStringList claimable;
    guarded("look-for-work", [&] {
        CaptureJobs jobs(m_database);
        jobs.renewLeases(m_instanceId, m_clock.nowMs() + leaseMs);
        // While busy, instances with time take what nobody holds.
        if (m_current.isEmpty() && m_queue.isEmpty())
            claimable = jobs.claimable(m_instanceId, m_clock.nowMs(), claimableAtOnce);
    });
    // The first id may start at once and the others then queue. Each is claimed only at its turn
    // in startNext, so another instance can still get it first.
    for (const QString &jobId : claimable)
        enqueue(jobId);
}

void CaptureRenderer::release()
{
    // m_held is emptied first because enqueue ignores ids still in it.
    const QStringList held = std::exchange(m_held, {});
    for (const QString &jobId : held)
        enqueue(jobId);
    if (m_stalled)
        resumeStalled();
}

void CaptureRenderer::resumeStalled()
{
    const std::optional<CaptureJob> job = CaptureJobs(m_database).find(m_current);
    if (job && m_faults.faultFor(job->lessonId) == CaptureFault::Stall)
        return;
    m_stalled = false;
    if (!job) { // deleted meanwhile: its unit stays spent
        m_current.clear();
        startNext();
    } else if (!startRender(*job)) {
        settle({});
    }
}

void CaptureRenderer::startNext()
{
    // Goes on past held, failed and unmarked jobs, and stops once begin has set m_current or the
    // queue is empty.
    while (m_current.isEmpty() && !m_queue.isEmpty()) {
        const QString jobId = m_queue.pop();
        std::optional<CaptureJob> job;
        guarded("claim", [&] {
            CaptureJobs jobs(m_database);
            const qint64 nowMs = m_clock.nowMs();
            job = jobs.find(jobId);
            if (job && !jobs.claim(jobId, m_instanceId, nowMs, nowMs + leaseMs))
                job.reset();
        });
        if (!job)
            continue; // deleted, settled or held by another instance meanwhile
        const CaptureFault fault = m_faults.faultFor(job->lessonId);
        // A held job stays claimed but does not become m_current, so the jobs behind it can
        // render.
        if (fault == CaptureFault::Hold)
            m_held.append(job->jobId);
        else if (fault == CaptureFault::Fail)
            failAndRefund(job->jobId);
        else
            begin(*job);
    }
}

void CaptureRenderer::begin(const CaptureJob &job)
{
    bool marked = false;
    guarded("start", [&] {
        CaptureJobs(m_database).markStarted(job.jobId, m_clock.nowMs());
        marked = true;
    });
    if (!marked)
        return; // still this instance's and pending: the next look for work finds it again
    m_current = job.jobId;
    // A stalled job does take m_current, without ffmpeg or a time limit, so everything queued
    // behind it waits.
    m_stalled = m_faults.faultFor(job.lessonId) == CaptureFault::Stall;
    if (!m_stalled && !startRender(job)) {
        // Cleaned up here rather than through settle, which would call startNext from inside its
        // own loop.
        m_current.clear();
        m_workDir.reset();
        failAndRefund(job.jobId);
    }
}

bool CaptureRenderer::startRender(const CaptureJob &job)
{
    const std::optional<QString> media =
        m_library.filePath(job.lessonId, QStringLiteral("lesson.mp4"));
    if (!media)
        return false;
    m_workDir = std::make_unique<QTemporaryDir>();
    if (!m_workDir->isValid())
        return false;
    const QString textFile = m_workDir->filePath(QStringLiteral("watermark.txt"));
    QFile text(textFile);
    // text is still open when ffmpeg starts, so the buffered bytes have to be flushed for ffmpeg
    // to read them.
    if (!text.open(QIODevice::WriteOnly) || text.write(job.watermark.toUtf8()) < 0 || !text.flush())
        return false;
    const QStringList arguments = ffmpegArguments(*media, job.positionMs, textFile);
    if (arguments.isEmpty())
        return false;
    m_output.clear();
    m_outputTooLarge = false;
    m_ffmpeg.setArguments(arguments);
    m_timeLimit.start();
    m_ffmpeg.start();
    return true;
}

void CaptureRenderer::onFinished(int exitCode, QProcess::ExitStatus status)
{
    m_output += m_ffmpeg.readAllStandardOutput();
    const bool rendered = status == QProcess::NormalExit && exitCode == 0 && !m_outputTooLarge
        && m_output.startsWith(pngSignature);
    // The argument is a copy of its own, so png survives when settle clears m_output.
    settle(rendered ? m_output : QByteArray());
}

void CaptureRenderer::settle(const QByteArray &png)
{
    m_timeLimit.stop();
    // Cleared before the result is stored, so startNext below finds the renderer idle even when
    // the database fails.
    const QString jobId = std::exchange(m_current, {});
    m_workDir.reset();
    m_output.clear();
    if (png.isEmpty()) {
        failAndRefund(jobId);
    } else {
        guarded("settle", [&] {
            if (CaptureJobs(m_database).finish(jobId, m_instanceId, png, m_clock.nowMs()))
                logSettled(jobId, "done");
            else // deleted, or taken over by another instance, which stores its own
                logSettled(jobId, "dropped");
        });
    }
    startNext();
}

void CaptureRenderer::failAndRefund(const QString &jobId)
{
    guarded("fail", [&] {
        if (CaptureJobs(m_database).failAndRefund(jobId, m_instanceId, m_clock.nowMs()))
            logSettled(jobId, "failed-refunded");
    });
}

QStringList CaptureRenderer::ffmpegArguments(const QString &mediaFile, qint64 positionMs,
                                             const QString &textFile)
{
    // mediaFile is not checked: it is passed as an argument of its own, outside the filter graph.
    if (!filterSafe(textFile) || !filterSafe(cjkFont))
        return {};
    // The text tiled two across and four down, faint, and once more as a badge that
    // stands out in the lower right corner.
    QStringList filters;
    const QString tile =
        QStringLiteral("fontcolor=white@0.32:shadowcolor=black@0.32:shadowx=1:shadowy=1");
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Each tile is centred in its cell. In a 1920x1080 frame, text 400 wide in column 1
            // starts at 960 + (960 - 400) / 2 = 1240.
            filters.append(drawText(textFile, tile,
                                    QStringLiteral("%1*w/2+(w/2-text_w)/2").arg(column),
                                    QStringLiteral("%1*h/4+(h/4-text_h)/2").arg(row)));
        }
    }
    filters.append(drawText(textFile,
                            QStringLiteral("fontcolor=white@0.9:box=1:boxcolor=black@0.45:boxborderw=8"),
                            QStringLiteral("w-text_w-18"), QStringLiteral("h-text_h-18")));
    // -ss stands before -i so that ffmpeg seeks in the input instead of decoding up to the
    // position; 12345 ms becomes 12.345. The final - sends the PNG to standard output.
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-ss"),
            QString::number(double(positionMs) / 1000.0, 'f', 3), QStringLiteral("-i"), mediaFile,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-an"),
            QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-vf"),
            filters.join(u','), QStringLiteral("-f"), QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")};
}

} // namespace server
