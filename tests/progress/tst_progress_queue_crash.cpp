// Kills a process that keeps submitting, merging and delivering reports at random moments,
// over and over. After every kill the queue file must still be a JSON array of objects;
// for each play session, the watched time in the file plus the watched time the backend
// accepted must cover every report whose submit had returned; and no record the queue had
// removed as delivered may be back in the file.

#include "core/json.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// Runs in a fresh folder every so many kills, so the file grows long but not without end.
constexpr int killsPerFolder = 100;

int killsWanted()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("VELTRANO_CRASH_KILLS", &ok);
    return ok && wanted > 0 ? wanted : 1000;
}

struct Delta
{
    QString playSession;
    qint64 watchDeltaMs = 0;
};

// The records of the queue file by eventId; nullopt when it is not an array of objects.
std::optional<QHash<QString, Delta>> storedRecords(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QHash<QString, Delta>();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Json> content = parseJson(file.readAll());
    if (!content || !content->is_array())
        return std::nullopt;
    QHash<QString, Delta> records;
    for (const Json &record : *content) {
        if (!record.is_object())
            return std::nullopt;
        records.insert(textOf(record, "eventId"),
                       {textOf(record, "playSessionId"), record.value("watchDeltaMs", qint64(0))});
    }
    return records;
}

// What the children in one folder said, summed over their runs.
struct Reported
{
    QHash<QString, qint64> ackedMs;  // by play session: reports whose submit returned
    QHash<QString, Delta> sent;      // by eventId: records the backend accepted
    QSet<QString> removed;           // eventIds the queue removed as delivered
    int acks = 0;

    void read(const QByteArray &output)
    {
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.first() == "acked" && words.size() == 3) {
                ackedMs[QString::fromUtf8(words[1])] += words[2].toLongLong();
                ++acks;
            } else if (words.first() == "sent" && words.size() == 4) {
                sent.insert(QString::fromUtf8(words[1]),
                            {QString::fromUtf8(words[2]), words[3].toLongLong()});
            } else if (words.first() == "delivered" && words.size() == 2) {
                removed.insert(QString::fromUtf8(words[1]));
            }
        }
    }
};

// Empty when the folder's file and the backend together account for every returned submit.
QString checkAfterKill(const QHash<QString, Delta> &stored, const Reported &reported)
{
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (reported.removed.contains(it.key()))
            return QStringLiteral("delivered record %1 is back in the file").arg(it.key());
    }
    QHash<QString, qint64> keptMs;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!reported.sent.contains(it.key())) // else counted once, as sent
            keptMs[it->playSession] += it->watchDeltaMs;
    }
    for (const Delta &record : reported.sent)
        keptMs[record.playSession] += record.watchDeltaMs;
    for (auto it = reported.ackedMs.begin(); it != reported.ackedMs.end(); ++it) {
        if (keptMs.value(it.key()) < it.value())
            return QStringLiteral("play session %1 keeps %2 ms of %3 ms acknowledged")
                .arg(it.key())
                .arg(keptMs.value(it.key()))
                .arg(it.value());
    }
    return {};
}

} // namespace

class ProgressQueueCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void everyReturnedSubmitSurvivesAKill()
    {
        const int wanted = killsWanted();
        int kills = 0;
        int acks = 0;
        int merges = 0;
        int deliveries = 0;
        std::unique_ptr<QTemporaryDir> folder;
        Reported reported;
        const auto started = std::chrono::steady_clock::now();

        for (int run = 0; kills < wanted; ++run) {
            if (run % killsPerFolder == 0) {
                folder = std::make_unique<QTemporaryDir>();
                QVERIFY(folder->isValid());
                acks += reported.acks;
                deliveries += int(reported.removed.size());
                reported = {};
            }
            const QString queueFile = folder->path() + "/learning/progress-13800000001.json";

            QProcess child;
            child.start(QStringLiteral(PROGRESS_QUEUE_CRASH_CHILD), {folder->path()});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QByteArray output;
            while (!output.startsWith("ready\n")) {
                QVERIFY2(child.waitForReadyRead(10000), "the child never became ready");
                output += child.readAllStandardOutput();
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(30'000)));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed, not ended by itself
            ++kills;

            output += child.readAllStandardOutput();
            reported.read(output);

            const std::optional<QHash<QString, Delta>> stored = storedRecords(queueFile);
            QVERIFY2(stored, qPrintable(QStringLiteral("unreadable queue file after kill %1").arg(kills)));
            const QString failure = checkAfterKill(*stored, reported);
            QVERIFY2(failure.isEmpty(), qPrintable(failure + QStringLiteral(" at kill %1").arg(kills)));
            for (const Delta &record : *stored)
                merges += record.watchDeltaMs > 1000 ? 1 : 0;
        }
        acks += reported.acks;
        deliveries += int(reported.removed.size());
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
        qInfo("crash test: survived %d kills; %d returned submits, %d delivered records, merged "
              "records seen %d times, all accounted for; %.1f s",
              kills, acks, deliveries, merges, seconds.count());
        // A full run must really have merged and delivered, or the kills proved less.
        if (wanted >= killsPerFolder) {
            QVERIFY(merges > 0);
            QVERIFY(deliveries > 0);
        }
    }
};

QTEST_GUILESS_MAIN(ProgressQueueCrashTest)
#include "tst_progress_queue_crash.moc"
