/*
 * Stores playback reports on disk and sends them one by one to the backend. A report enters
 * through submit, which lets enqueue merge or append it and then starts a flush; runFlush repeats
 * taking a record, calling the backend, and removing the record or marking it rejected. Each of
 * these steps on the records waits for a turn of m_chain, loads the file if needed and replaces
 * the whole list through commit. The network call holds no turn, so new reports can be stored
 * while one is being sent. The queue object may be destroyed during a wait, hence the QPointer
 * checks before members are used again.
 */
#include "progress/progress_queue.h"

#include "backend/backend_client.h"
#include "core/clock.h"
#include "core/next_signal.h"
#include "host/device_channel.h"
#include "progress/queue_storage_error.h"

#include <QPointer>
#include <QtNumeric>
#include <QRandomGenerator>

#include <array>
#include <chrono>

namespace {

// Answers with one of these codes mark the record rejected, and it is not sent again. Any other
// failure leaves it in place for a later flush, so a code added here gives up on its reports.
constexpr std::array rejectionCodes{
    "INVALID_EVENT", "INVALID_EVENT_TIME", "INVALID_PROGRESS", "INVALID_PLAY_SESSION",
    "LESSON_NOT_FOUND",
};

// The queue object went away while an operation waited.
const QString queueGoneText = QStringLiteral("学习记录队列已关闭");

// Looks a key up without inserting it. The reference points into `object`, or to one shared empty
// value when the key is missing, so it must not outlive `object`.
const Json &valueOf(const Json &object, const char *key)
{
    static const Json absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

// The index of the first record that the report `incoming` may be merged into.
std::optional<std::size_t> mergeTarget(const StoredRecords &records, const Json &incoming)
{
    const qint64 incomingDelta = wholeNumberOf(incoming, "watchDeltaMs").value_or(0);
    const Json &lessonId = valueOf(incoming, "lessonId");
    const Json &playSessionId = valueOf(incoming, "playSessionId");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StoredRecord &record = *records[i];
        // A damaged file may hold any stored delta: the sum is checked for overflow.
        qint64 mergedDelta = 0;
        // The limit is inclusive: 600000 stored plus 600000 incoming makes 1200000 and still
        // merges, while one millisecond more starts a record of its own.
        if (!record.settled && record.lessonId == lessonId
            && record.playSessionId == playSessionId
            && !qAddOverflow(record.watchDeltaMs, incomingDelta, &mergedDelta)
            && mergedDelta <= ProgressQueue::maxMergedWatchDeltaMs)
            return i;
    }
    return std::nullopt;
}

// `queued` tells the caller the two unsuccessful answers apart: false here means that the report
// is lost unless the caller keeps it, true in queuedAnswer that it is on disk.
Json storageFailureAnswer(const QString &reason)
{
    Json answer = Json::object();
    answer["success"] = false;
    answer["queued"] = false;
    answer["code"] = toStdString(ProgressQueue::notStoredCode);
    answer["msg"] = toStdString(reason);
    return answer;
}

Json queuedAnswer()
{
    Json answer = Json::object();
    answer["success"] = false;
    answer["queued"] = true;
    answer["msg"] = toStdString(ProgressQueue::queuedText);
    return answer;
}

} // namespace

ProgressQueue::ProgressQueue(QString phone, BackendClient &backend, DeviceChannel &device,
                             const Clock &clock, QObject *parent)
    : QObject(parent), m_phone(std::move(phone)), m_backend(backend), m_device(device),
      m_clock(clock)
{
}

bool ProgressQueue::isValidPhone(const QString &phone)
{
    // Checked by hand rather than with "^1\d{10}$": there `$` also matches before a final
    // line break, and the phone becomes part of a file name.
    if (phone.size() != 11 || phone.front() != u'1')
        return false;
    // Compares with the ASCII digits, since QChar::isDigit would also accept digits of other
    // scripts.
    return std::all_of(phone.begin(), phone.end(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool ProgressQueue::isRejectionCode(const QString &code)
{
    return std::any_of(rejectionCodes.begin(), rejectionCodes.end(),
                       [&](const char *known) { return code == QLatin1String(known); });
}

QString ProgressQueue::makeEventId() const
{
    // The identifier is "p", the microseconds since the epoch, "_" and a random number from 0 to
    // 2147483646, which tells apart identifiers made in the same microsecond.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const quint32 random = QRandomGenerator::global()->bounded(quint32(2147483647));
    return QStringLiteral("p%1_%2").arg(micros).arg(random);
}

// Callers hold a turn of m_chain, so two loads never overlap. A failure before m_records is set
// leaves it empty, and the next operation tries the whole load again.
QCoro::Task<> ProgressQueue::ensureLoaded()
{
    if (m_records)
        co_return;
    if (!isValidPhone(m_phone))
        throw QueueStorageError(invalidPhoneText);
    QPointer<ProgressQueue> self(this);
    const LearningFolder folder = co_await m_device.learningFolder();
    if (!self)
        throw QueueStorageError(queueGoneText);
    if (!folder.isAvailable())
        throw QueueStorageError(folder.error);
    ProgressQueueFile file(folder.path + QStringLiteral("/progress-") + m_phone
                           + QStringLiteral(".json"));
    // No save of this queue can be under way here, because saving needs a finished load; its
    // temporary file would be deleted otherwise.
    file.removeLeftovers();
    try {
        m_records = file.load();
    } catch (const CorruptQueueFileError &) {
        // A corrupt file would refuse every report from now on: it is kept for inspection
        // under another name and a fresh queue starts.
        file.setAside(m_clock.nowMs());
        m_records = StoredRecords();
        emit queueFileSetAside();
    }
    m_file = std::move(file);
}

// Needs a finished ensureLoaded, which sets m_file. When save throws, m_records still matches the
// file. References and iterators into the old list must not be used afterwards.
void ProgressQueue::commit(StoredRecords records)
{
    m_file->save(records);
    m_records = std::move(records);
}

QCoro::Task<QString> ProgressQueue::enqueue(Json incoming, QString eventId)
{
    QPointer<ProgressQueue> self(this);
    // The turn has to be a named local: a temporary would end at once and let the next operation
    // in before this one has saved.
    const OperationChain::Turn turn = co_await m_chain.nextTurn();
    co_await ensureLoaded();
    if (!self)
        throw QueueStorageError(queueGoneText);
    if (!incoming.is_object())
        throw QueueStorageError(QStringLiteral("学习记录格式无效"));

    const StoredRecords &records = *m_records;
    const std::optional<std::size_t> target = mergeTarget(records, incoming);
    // The delta and the time are read before `incoming` is moved from below. A report without a
    // whole-number time is stamped with the current one.
    const qint64 incomingDelta = wholeNumberOf(incoming, "watchDeltaMs").value_or(0);
    qint64 occurredAtMs = wholeNumberOf(incoming, "occurredAtMs").value_or(m_clock.nowMs());
    Json merged = std::move(incoming);
    StoredRecords next;
    next.reserve(records.size() + 1);
    // Copies every record but the target, and simply every record when there is none, as an index
    // never equals an empty optional. The merged record goes to the end: A, B, C with target B
    // becomes A, C, B.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != target)
            next.push_back(records[i]);
    }
    if (target) {
        // The merged record keeps the older identifier and the later report's content,
        // unless the stored one is the newer of the two.
        const Json &stored = records[*target]->value;
        eventId = textOf(stored, "eventId");
        // With 2000 stored and 1000 incoming, content and time stay those of the stored record;
        // with equal times the incoming content wins. The watched time is the sum in both cases.
        const qint64 storedOccurredAtMs = wholeNumberOf(stored, "occurredAtMs").value_or(0);
        if (storedOccurredAtMs > occurredAtMs) {
            merged = stored;
            occurredAtMs = storedOccurredAtMs;
        }
        // Cannot overflow: mergeTarget has checked the same sum.
        merged["watchDeltaMs"] = records[*target]->watchDeltaMs + incomingDelta;
    }
    // Set last, so that values the report brought along for these keys do not survive.
    merged["phone"] = toStdString(m_phone);
    merged["eventId"] = toStdString(eventId);
    merged["occurredAtMs"] = occurredAtMs;
    next.push_back(makeStoredRecord(std::move(merged)));
    commit(std::move(next));
    co_return eventId;
}

QCoro::Task<std::optional<Json>> ProgressQueue::takeNextForSending()
{
    QPointer<ProgressQueue> self(this);
    const OperationChain::Turn turn = co_await m_chain.nextTurn();
    co_await ensureLoaded();
    if (!self)
        co_return std::nullopt;

    const StoredRecords &records = *m_records;
    // Rejected records stay in the list but are passed over, so they do not hold up the ones
    // behind them.
    const auto found = std::find_if(records.begin(), records.end(), [](const StoredRecordPtr &r) {
        return !isTrue(r->value, "rejected");
    });
    if (found == records.end())
        co_return std::nullopt;
    if (isTrue((*found)->value, "attempted"))
        co_return (*found)->value; // already marked and saved by an earlier flush

    // From now on the record may reach the backend, so no later report is merged into it.
    Json taken = (*found)->value;
    taken["attempted"] = true;
    StoredRecords next = records;
    next[std::size_t(found - records.begin())] = makeStoredRecord(taken);
    // The mark is on disk before the record is handed out, so it also holds after a restart in the
    // middle of a request. `found` points into the old list, which is why `taken` is a copy.
    commit(std::move(next));
    co_return taken;
}

QCoro::Task<> ProgressQueue::removeDelivered(QString eventId)
{
    QPointer<ProgressQueue> self(this);
    const OperationChain::Turn turn = co_await m_chain.nextTurn();
    co_await ensureLoaded();
    if (!self)
        co_return;

    const std::string id = toStdString(eventId);
    StoredRecords next;
    next.reserve(m_records->size());
    for (const StoredRecordPtr &record : *m_records) {
        if (valueOf(record->value, "eventId") != id)
            next.push_back(record);
    }
    // An unknown identifier changes nothing and costs no write to the disk.
    if (next.size() != m_records->size())
        commit(std::move(next));
}

QCoro::Task<> ProgressQueue::markRejected(QString eventId, QString code)
{
    QPointer<ProgressQueue> self(this);
    const OperationChain::Turn turn = co_await m_chain.nextTurn();
    co_await ensureLoaded();
    if (!self)
        co_return;

    const std::string id = toStdString(eventId);
    StoredRecords next = *m_records;
    const auto found = std::find_if(next.begin(), next.end(), [&](const StoredRecordPtr &r) {
        return valueOf(r->value, "eventId") == id;
    });
    if (found == next.end())
        co_return;
    // The change is made on a copy and stored as a new record, so the list in use stays as it was
    // if the save fails.
    Json rejected = (*found)->value;
    rejected["rejected"] = true;
    rejected["errorCode"] = toStdString(code);
    *found = makeStoredRecord(std::move(rejected));
    commit(std::move(next));
}

QCoro::Task<Json> ProgressQueue::submit(Json wireRecord)
{
    QPointer<ProgressQueue> self(this);
    // The token is added to each request when it is sent; the file never holds it.
    if (wireRecord.is_object())
        wireRecord.erase("sessionToken");
    const bool flushNow = isTrue(wireRecord, "flushNow");

    QString eventId;
    try {
        // The new identifier is only a candidate: after a merge, enqueue gives back that of the
        // stored record, and the answer has to be looked up under it.
        eventId = co_await enqueue(std::move(wireRecord), makeEventId());
    } catch (const QueueStorageError &failure) {
        co_return storageFailureAnswer(failure.message());
    }
    if (!self)
        co_return queuedAnswer();

    // A QCoro task starts running at the call and returns here at its first real wait. An answer
    // is therefore found below only if the flush got through delivery without one; otherwise the
    // report counts as queued.
    QCoro::connect(flush(flushNow), this, [](const QString &) {});
    if (self) {
        if (const auto result = m_results.constFind(eventId); result != m_results.constEnd())
            co_return *result;
    }
    co_return queuedAnswer();
}

QCoro::Task<QString> ProgressQueue::flush(bool force)
{
    // A flush started at 1000000 turns unforced calls away until 1300000. This comes before the
    // check for a running flush, so such a call does not wait for that one either.
    if (!force && m_clock.nowMs() < m_nextAutoFlushMs)
        co_return QString();
    if (m_flushRunning) {
        QPointer<ProgressQueue> self(this);
        co_await nextSignal(this, &ProgressQueue::flushEnded);
        co_return self ? m_lastFlushFailure : QString();
    }

    QPointer<ProgressQueue> self(this);
    // Set before the first wait in runFlush, so that calls arriving meanwhile join this flush.
    m_flushRunning = true;
    QString failure;
    try {
        co_await runFlush();
    } catch (const QueueStorageError &error) {
        failure = error.message();
    }
    // Both members are set before the signal: waiting callers read the outcome from
    // m_lastFlushFailure, and a slot that calls flush again must be able to start a new one.
    if (self) {
        m_flushRunning = false;
        m_lastFlushFailure = failure;
        emit flushEnded(failure);
    }
    co_return failure;
}

// Each pass removes a record, marks one rejected or returns, so the loop ends once no sendable
// record is left. Storage errors pass through to flush.
QCoro::Task<> ProgressQueue::runFlush()
{
    QPointer<ProgressQueue> self(this);
    // Forced flushes move the time of the next unforced one too.
    m_nextAutoFlushMs = m_clock.nowMs() + autoFlushIntervalMs;
    for (;;) {
        const BackendClient::Session session = m_backend.session();
        if (session.token.isEmpty() || session.phone != m_phone)
            co_return;
        const std::optional<Json> taken = co_await takeNextForSending();
        if (!self || !taken)
            co_return;
        // A sign-out or another sign-in while the record was taken: send nothing more.
        if (m_backend.session() != session)
            co_return;

        Json request = *taken;
        // The token goes into the request only; `taken` stays without it and is what the signal
        // below is built from.
        request["sessionToken"] = toStdString(session.token);
        const BackendResult answer =
            co_await m_backend.call(QStringLiteral("recordPlaybackProgressV2"), std::move(request));
        if (!self)
            co_return;

        const QString eventId = textOf(*taken, "eventId");
        if (isTrue(answer, "success")) {
            // If the removal cannot be saved, the flush ends here and the record stays in the
            // queue, to be sent again later under the same eventId.
            co_await removeDelivered(eventId);
            if (!self)
                co_return;
            rememberResult(eventId, answer);
            Json delivered = *taken;
            for (auto it = answer.begin(); it != answer.end(); ++it)
                delivered[it.key()] = it.value();
            // Written after the answer's keys, so the answer cannot replace the phone.
            delivered["phone"] = toStdString(m_phone);
            emit progressSynchronised(delivered);
            if (!self)
                co_return;
            continue;
        }
        const QString code = textOf(answer, "code");
        if (!isRejectionCode(code))
            co_return; // kept for a later flush, which starts again at this record
        co_await markRejected(eventId, code);
        if (!self)
            co_return;
    }
}

void ProgressQueue::rememberResult(const QString &eventId, const Json &answer)
{
    // Each identifier stands in the order list once, even when its answer is replaced, so both
    // containers drop the same entries: the 101st identifier pushes out the first.
    if (!m_results.contains(eventId))
        m_resultOrder.push_back(eventId);
    m_results.insert(eventId, answer);
    while (m_resultOrder.size() > std::size_t(resultCapacity)) {
        m_results.remove(m_resultOrder.front());
        m_resultOrder.pop_front();
    }
}
