/*
 * Reads, writes and deletes one session text in the system's secret store through QtKeychain. Each
 * operation makes a fresh job, awaits it in run, and translates the job's error code into a
 * DeviceReply. When run returns false the store itself was destroyed meanwhile, and the operation
 * answers with an error without looking at the job's outcome.
 */
#include "host/linux/session_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <memory>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(secretStoreLog, "veltrano.host.secrets")

namespace {

const QString sessionKey = QStringLiteral("session");

// Jobs finish through a queued signal whose receiver is the job itself, so a job is
// released with deleteLater, never deleted inside its own event delivery.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString &service)
{
    std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
    // With auto-delete on, the job would dispose of itself after finishing, while read, write and
    // remove still query its error and text. The unique_ptr decides its lifetime instead.
    job->setAutoDelete(false);
    // Never fall back to a plain settings file: no store means no stored session.
    job->setInsecureFallback(false);
    job->setKey(sessionKey);
    return job;
}

DeviceReply storeGone()
{
    return DeviceReply::failure(DeviceError::Kind::Other, QStringLiteral("secret store closed"));
}

} // namespace

SessionSecretStore::SessionSecretStore(QString service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{
}

QCoro::Task<DeviceReply> SessionSecretStore::read()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service);
    if (!co_await run(job.get()))
        co_return storeGone();
    switch (job->error()) {
    case QKeychain::NoError:
        co_return DeviceReply::of(job->textData());
    case QKeychain::EntryNotFound:
        // No entry is a normal answer with a null value, which DeviceChannel::readSecureSession
        // turns into an empty text.
        co_return DeviceReply::of(QVariant());
    default:
        co_return DeviceReply::failure(DeviceError::Kind::PlatformFailure, job->errorString());
    }
}

QCoro::Task<DeviceReply> SessionSecretStore::write(QString text)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(text);
    if (!co_await run(job.get()))
        co_return storeGone();
    if (job->error() != QKeychain::NoError) {
        qCWarning(secretStoreLog) << "session not stored:" << job->errorString();
        // A refused write is answered with the value false, not with an error, so the reason
        // appears only in the log.
        co_return DeviceReply::of(false);
    }
    co_return DeviceReply::of(true);
}

QCoro::Task<DeviceReply> SessionSecretStore::remove()
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service);
    if (!co_await run(job.get()))
        co_return storeGone();
    // Nothing stored is as good as deleted.
    const bool deleted = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!deleted)
        qCWarning(secretStoreLog) << "session not deleted:" << job->errorString();
    co_return DeviceReply::of(deleted);
}

QCoro::Task<bool> SessionSecretStore::run(QKeychain::Job *job)
{
    QPointer<SessionSecretStore> self(this);
    // Listening is set up before the job starts, so that its finished signal cannot be missed.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    // The job belongs to the awaiting operation and has no parent, so it can finish after the
    // store is gone; the guard is what reveals that.
    co_return !self.isNull();
}
