/*
 * Creates one queue per phone on first request, hands out the same one afterwards and passes the
 * queues' signals on as its own.
 */
#include "progress/progress_queues.h"

#include "progress/progress_queue.h"

ProgressQueues::ProgressQueues(BackendClient &backend, DeviceChannel &device, const Clock &clock,
                               QObject *parent)
    : QObject(parent), m_backend(backend), m_device(device), m_clock(clock)
{
}

ProgressQueue &ProgressQueues::queueFor(const QString &phone)
{
    // A reference to the map's entry, null for a new phone, so the assignment below also stores
    // the queue.
    ProgressQueue *&queue = m_queues[phone];
    if (!queue) {
        // This object is the parent and deletes the queue with itself.
        queue = new ProgressQueue(phone, m_backend, m_device, m_clock, this);
        connect(queue, &ProgressQueue::progressSynchronised, this,
                &ProgressQueues::progressSynchronised);
        connect(queue, &ProgressQueue::queueFileSetAside, this, &ProgressQueues::queueFileSetAside);
    }
    return *queue;
}
