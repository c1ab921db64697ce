#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

class DeviceChannel;

// The playback rate the student last chose on each course, kept on this device in the file
// `course-rates.json` of the learning folder: a JSON object whose `courses` list holds
// {"courseId", "rate"} entries, the most recently chosen last, at most `courseLimit` of them.
// Only rates the speed sheet offers are read back. Writes run one after another for the
// whole process, so the file always ends with the last choice.
class CourseRateMemory : public QObject
{
    Q_OBJECT
public:
    static constexpr auto fileName = "course-rates.json";
    static constexpr int courseLimit = 200;

    explicit CourseRateMemory(DeviceChannel &device, QObject *parent = nullptr);

    // The rate last chosen on the course; none when there is none, or the file cannot be read.
    QCoro::Task<std::optional<double>> rateFor(QString courseId);
    // Keeps the rate for the course after every earlier choice; failures are ignored.
    void remember(const QString &courseId, double rate);

signals:
    // Every choice asked for so far has been written (or has failed).
    void settled();

private:
    QCoro::Task<> writePending();

    DeviceChannel &m_device;
    QList<QPair<QString, double>> m_pending; // choices not yet being written, oldest first
    bool m_writing = false;
};
