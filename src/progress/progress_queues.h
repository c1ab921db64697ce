#pragma once

#include "core/json.h"

#include <QHash>
#include <QObject>

class BackendClient;
class Clock;
class DeviceChannel;
class ProgressQueue;

// The progress queues of the process, one per account phone, and the one stream of
// delivered records that every screen showing progress listens to. Created once in app/
// and handed down; tests create their own.
class ProgressQueues : public QObject
{
    Q_OBJECT
public:
    ProgressQueues(BackendClient &backend, DeviceChannel &device, const Clock &clock,
                   QObject *parent = nullptr);

    // The queue of `phone`, made on first use and kept until the registry goes away.
    ProgressQueue &queueFor(const QString &phone);

signals:
    // A queue delivered a record: the record with the backend's answer keys and `phone`.
    void progressSynchronised(const Json &record);
    // A queue found its file corrupt, kept it under another name and started afresh; the
    // student is told with ProgressQueue::setAsideText.
    void queueFileSetAside();

private:
    BackendClient &m_backend;
    DeviceChannel &m_device;
    const Clock &m_clock;
    QHash<QString, ProgressQueue *> m_queues; // children of this object
};
