#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class DeviceChannel;

// The process-wide danmaku visibility preference: the file `danmaku-visible` in the learning
// folder holding "on" or "off". Saves run one after another in one sequence for the whole
// process, so rapid toggles reach the disk in order and the last one wins.
class DanmakuPreference : public QObject
{
    Q_OBJECT
public:
    static constexpr auto fileName = "danmaku-visible";

    explicit DanmakuPreference(DeviceChannel &device, QObject *parent = nullptr);

    // Visible unless the file holds exactly "off"; a missing or unreadable file means visible.
    QCoro::Task<bool> load();
    // Writes the value after every earlier save; failures are ignored.
    void save(bool visible);

signals:
    // Every save asked for so far has been written (or has failed).
    void settled();

private:
    QCoro::Task<> writePending();

    DeviceChannel &m_device;
    std::optional<bool> m_pending; // the newest value not yet being written
    bool m_writing = false;
};
