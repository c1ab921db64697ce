/*
 * Keeps the course rates in a small JSON file that is rewritten whole on each save. remember()
 * only queues a choice and starts writePending() when none is running; that coroutine drains the
 * queue in batches, merges each into the stored list and trims the oldest entries. Reading and
 * queuing both pass through offeredRate(), so a rate the sheet does not offer is dropped either
 * way. rateFor() looks at the file alone and does not see a choice still queued.
 */
#include "playback/course_rate_memory.h"

#include "core/file_sync.h"
#include "core/json.h"
#include "host/device_channel.h"
#include "playback/rate_choices.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

// A file larger than this is not ours: it is read as empty.
constexpr qint64 fileSizeLimit = 64 * 1024;

// The rate of the sheet that `value` names, or none.
std::optional<double> offeredRate(double value)
{
    const auto &rates = RateChoices::rates;
    const auto found = std::find_if(rates.begin(), rates.end(), [&](double rate) {
        return std::abs(rate - value) < RateChoices::sameRateTolerance;
    });
    // Gives the table's own value, not the argument, so a slightly inexact number is snapped to
    // the offered rate.
    return found == rates.end() ? std::nullopt : std::optional<double>(*found);
}

// The remembered choices, oldest first; unreadable entries are left out.
QList<QPair<QString, double>> readChoices(const QString &path)
{
    QList<QPair<QString, double>> choices;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > fileSizeLimit)
        return choices;
    const std::optional<Json> document = parseJson(file.readAll());
    if (!document || !document->is_object())
        return choices;
    const Json &courses = document->value("courses", Json::array());
    if (!courses.is_array())
        return choices;
    for (const Json &entry : courses) {
        if (!entry.is_object() || !entry.value("courseId", Json()).is_string()
            || !entry.value("rate", Json()).is_number())
            continue;
        const QString courseId = textOf(entry, "courseId");
        const std::optional<double> rate = offeredRate(entry["rate"].get<double>());
        if (!courseId.isEmpty() && rate)
            choices.append({courseId, *rate});
    }
    return choices;
}

void writeChoices(const QString &path, const QList<QPair<QString, double>> &choices)
{
    Json courses = Json::array();
    for (const auto &[courseId, rate] : choices)
        courses.push_back(Json{{"courseId", toStdString(courseId)}, {"rate", rate}});
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the earlier list in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(Json{{"courses", courses}}.dump()));
    syncToDisk(file); // the choice must survive a crash right after it
    file.commit();
}

} // namespace

CourseRateMemory::CourseRateMemory(DeviceChannel &device, QObject *parent)
    : QObject(parent), m_device(device)
{
}

QCoro::Task<std::optional<double>> CourseRateMemory::rateFor(QString courseId)
{
    const LearningFolder folder = co_await m_device.learningFolder();
    if (!folder.isAvailable() || courseId.isEmpty())
        co_return std::nullopt;
    const auto choices = readChoices(QDir(folder.path).filePath(QString::fromLatin1(fileName)));
    // Searched from the newest end, so the latest entry wins if a course is listed twice.
    for (auto it = choices.crbegin(); it != choices.crend(); ++it) {
        if (it->first == courseId)
            co_return it->second;
    }
    co_return std::nullopt;
}

void CourseRateMemory::remember(const QString &courseId, double rate)
{
    const std::optional<double> offered = offeredRate(rate);
    if (courseId.isEmpty() || !offered)
        return;
    m_pending.append({courseId, *offered});
    // A running writer picks the new entry up in its loop. Two writers could each read the old
    // file and lose the other's choice.
    if (!m_writing)
        QCoro::connect(writePending(), this, [] {});
}

QCoro::Task<> CourseRateMemory::writePending()
{
    QPointer<CourseRateMemory> self(this);
    // Set before the first suspension, so that a remember() call during the wait does not start a
    // second writer.
    m_writing = true;
    while (!m_pending.isEmpty()) {
        const LearningFolder folder = co_await m_device.learningFolder();
        if (!self)
            co_return;
        // Taken only after the wait, so choices made during it join this batch. Nothing suspends
        // from here to the end of the pass; with no folder available the batch is dropped.
        const QList<QPair<QString, double>> chosen = std::exchange(m_pending, {});
        if (!folder.isAvailable())
            continue;
        const QString path = QDir(folder.path).filePath(QString::fromLatin1(fileName));
        QList<QPair<QString, double>> choices = readChoices(path);
        for (const auto &choice : chosen) {
            // Removing before appending moves the course to the newest place: A, B, C with a new
            // choice for A becomes B, C, A.
            choices.removeIf([&](const auto &kept) { return kept.first == choice.first; });
            choices.append(choice);
        }
        // With 203 entries and a limit of 200, mid(3) drops the three oldest.
        writeChoices(path, choices.mid(std::max<qsizetype>(0, choices.size() - courseLimit)));
    }
    m_writing = false;
    emit settled();
}
