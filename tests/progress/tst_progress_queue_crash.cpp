// Kills a process that keeps submitting reports at random moments, over and over: after
// every kill the queue file must still be a JSON array of objects holding every report
// whose submit had returned.

#include "core/json.h"

#include <QFile>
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

// The play sessions of the records in the file; nullopt when it is not an array of objects.
std::optional<QSet<QString>> storedPlaySessions(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QSet<QString>();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Json> content = parseJson(file.readAll());
    if (!content || !content->is_array())
        return std::nullopt;
    QSet<QString> sessions;
    for (const Json &record : *content) {
        if (!record.is_object())
            return std::nullopt;
        sessions.insert(textOf(record, "playSessionId"));
    }
    return sessions;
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
        int confirmed = 0;
        std::unique_ptr<QTemporaryDir> folder;
        QSet<QString> mustBeStored;
        const auto started = std::chrono::steady_clock::now();

        for (int run = 0; kills < wanted; ++run) {
            if (run % killsPerFolder == 0) {
                folder = std::make_unique<QTemporaryDir>();
                QVERIFY(folder->isValid());
                mustBeStored.clear();
            }
            const QString queueFile = folder->path() + "/learning/progress-13800000001.json";

            QProcess child;
            child.start(QStringLiteral(PROGRESS_QUEUE_CRASH_CHILD),
                        {folder->path(), QStringLiteral("r%1").arg(run)});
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
            const QList<QByteArray> lines = output.split('\n');
            for (const QByteArray &line : lines.mid(1)) {
                if (!line.isEmpty())
                    mustBeStored.insert(QString::fromUtf8(line));
            }
            confirmed += int(lines.size()) - 2;

            const std::optional<QSet<QString>> stored = storedPlaySessions(queueFile);
            QVERIFY2(stored, qPrintable(QStringLiteral("unreadable queue file after kill %1").arg(kills)));
            for (const QString &session : std::as_const(mustBeStored))
                QVERIFY2(stored->contains(session),
                         qPrintable(QStringLiteral("report %1 lost at kill %2").arg(session).arg(kills)));
        }
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
        qInfo("crash test: survived %d kills, %d returned submits all kept, %.1f s", kills,
              confirmed, seconds.count());
    }
};

QTEST_GUILESS_MAIN(ProgressQueueCrashTest)
#include "tst_progress_queue_crash.moc"
