#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace server {

class Database;

// A cloud capture as its job: a picture of a lesson at a position with a watermark,
// "pending" until rendered, then "done" (with its PNG) or "failed" (its unit refunded).
// Server instances that share the database render a pending job once: the instance that
// claims it holds it until its lease ends (it renews the lease while it lives), and only
// the holder settles it.
struct CaptureJob
{
    QString jobId;
    qint64 accountRef = 0;
    qint64 lessonRef = 0;
    QString lessonId; // also the lesson's media folder
    qint64 positionMs = 0;
    QString watermark;
    QString state;
};

// The cloud capture jobs: their state, their pictures and the learning-archive items they
// make. Jobs deleted by their student are gone for every reader.
class CaptureJobs
{
public:
    explicit CaptureJobs(Database &database) : m_database(database) {}

    // The account's job jobId.
    std::optional<CaptureJob> find(const QString &jobId, qint64 accountRef);
    // Any account's job, for the renderer.
    std::optional<CaptureJob> find(const QString &jobId);
    // The account's newest job on the lesson that is still pending.
    std::optional<QString> pendingJobId(qint64 accountRef, qint64 lessonRef);
    // Pending jobs that claimant may render at nowMs: those nobody holds (never claimed,
    // given back, or their claimant's lease ended) and its own, oldest first, at most limit.
    QStringList claimable(const QString &claimant, qint64 nowMs, int limit);
    // Claims a pending job for claimant until leaseUntilMs; false when another instance
    // holds it or it is no longer pending.
    bool claim(const QString &jobId, const QString &claimant, qint64 nowMs, qint64 leaseUntilMs);
    // Extends claimant's leases on the jobs it still holds.
    void renewLeases(const QString &claimant, qint64 leaseUntilMs);
    // Gives claimant's pending jobs back, for any instance to take at once.
    void releaseLeases(const QString &claimant);

    // The renderer has taken up the job: from now on its unit is spent, deleted or not.
    void markStarted(const QString &jobId, qint64 nowMs);
    // Stores the rendered picture of a pending job that claimant holds; false when it
    // does not (another instance took the job over, or its student deleted it).
    bool finish(const QString &jobId, const QString &claimant, const QByteArray &png, qint64 nowMs);
    // Marks a pending job that claimant holds and whose render failed as failed and gives
    // its unit back, in one statement; false when claimant does not hold it.
    bool failAndRefund(const QString &jobId, const QString &claimant, qint64 nowMs);
    // The picture of a finished job.
    std::optional<QByteArray> image(const QString &jobId);

    // Deletes the account's job: its picture is dropped, a job still waiting for the
    // renderer is refunded (one whose render has started is not: the renderer's work is
    // done or under way), and the row stays so that its request id is never charged again.
    // False when the account has no such job.
    bool remove(const QString &jobId, qint64 accountRef, qint64 nowMs);

    // The account's jobs, newest first, as learning-archive items: id and captureJobId
    // (the job id), lessonTitle, lessonId, courseId, title, note (the job's state in
    // words), positionMs, createdAt.
    Json archive(qint64 accountRef);

private:
    std::optional<CaptureJob> findWhere(const QString &condition, const QVariantList &values);
    // Settles a pending job that meets condition as failed and refunds it; false when none.
    bool refundWhere(const QString &condition, const QVariantList &values, qint64 nowMs);

    Database &m_database;
};

} // namespace server
