#pragma once

#include "core/json.h"
#include "progress/operation_chain.h"
#include "progress/progress_queue_file.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <deque>
#include <optional>

class BackendClient;
class Clock;
class DeviceChannel;

// The progress reports of one account phone: each report is first written to the queue
// file "progress-<phone>.json" in the learning folder and then sent, oldest first, with
// recordPlaybackProgressV2. Delivered reports leave the file, rejected ones stay marked,
// everything else waits for a later flush. Every read or change of the records runs
// through one chain, one operation at a time; at most one flush runs at a time.
class ProgressQueue : public QObject
{
    Q_OBJECT
public:
    static inline const QString queuedText = QStringLiteral("学习记录已保存在本机，联网后同步");
    static inline const QString invalidPhoneText = QStringLiteral("无效账号");
    // Told to the student once when a corrupt queue file was moved aside.
    static inline const QString setAsideText =
        QStringLiteral("本机学习记录文件已损坏，已另存备份并重新开始记录");
    // The code of the answer `submit` gives when the report could not be stored.
    static inline const QString notStoredCode = QStringLiteral("PROGRESS_NOT_STORED");
    // Reports merged into one record hold at most this much watched time.
    static constexpr qint64 maxMergedWatchDeltaMs = 1'200'000;
    // An unforced flush runs at most once in this interval.
    static constexpr qint64 autoFlushIntervalMs = 300'000;
    // Answers of delivered records kept for `submit`.
    static constexpr int resultCapacity = 100;

    ProgressQueue(QString phone, BackendClient &backend, DeviceChannel &device,
                  const Clock &clock, QObject *parent = nullptr);

    const QString &phone() const { return m_phone; }

    // Stores the report and starts a flush (forced when its `flushNow` is true) without
    // waiting for it. Gives the backend's answer when that flush has already delivered the
    // report, else {success: false, queued: true, msg: queuedText}. When the report cannot
    // be stored it gives {success: false, queued: false, code: notStoredCode, msg: the
    // reason}; it never throws.
    QCoro::Task<Json> submit(Json wireRecord);

    // Sends the stored records in order until one fails, the queue is empty or the session
    // changes. Unforced, it does nothing until autoFlushIntervalMs after the last flush
    // started. A caller that comes while a flush runs gets the outcome of that one.
    // Gives "" when no storage failure happened, else the reason.
    QCoro::Task<QString> flush(bool force = false);

    static bool isValidPhone(const QString &phone);
    static bool isRejectionCode(const QString &code);

signals:
    // A record was delivered: the stored record with every key of the answer (the answer's
    // values win) and `phone`.
    void progressSynchronised(const Json &record);
    // The running flush ended with this outcome (see flush).
    void flushEnded(const QString &failure);
    // The queue file was corrupt: it was kept under another name and a fresh one started.
    void queueFileSetAside();

private:
    QCoro::Task<> ensureLoaded();
    // Saves `records` and adopts them only once they are on disk.
    void commit(StoredRecords records);
    QCoro::Task<QString> enqueue(Json wireRecord, QString candidateEventId);
    QCoro::Task<std::optional<Json>> takeNextForSending();
    QCoro::Task<> removeDelivered(QString eventId);
    QCoro::Task<> markRejected(QString eventId, QString code);
    QCoro::Task<> runFlush();
    void rememberResult(const QString &eventId, const Json &answer);
    QString makeEventId() const;

    const QString m_phone;
    BackendClient &m_backend;
    DeviceChannel &m_device;
    const Clock &m_clock;

    std::optional<ProgressQueueFile> m_file;
    std::optional<StoredRecords> m_records;
    QHash<QString, Json> m_results;
    std::deque<QString> m_resultOrder; // oldest first
    OperationChain m_chain;
    bool m_flushRunning = false;
    QString m_lastFlushFailure; // what the flush that ended last gave its callers
    qint64 m_nextAutoFlushMs = 0;
};
