#pragma once

#include <QHash>
#include <QQueue>
#include <QString>

namespace server {

// The cloud jobs waiting for the renderer, served an account at a time in turn: the next job
// is the oldest of the account whose turn it is, and that account's turn then passes to the
// next account waiting. One student's many jobs thus never keep another's waiting behind
// all of them.
class CaptureQueue
{
public:
    void push(qint64 accountRef, const QString &jobId);
    // The next job; empty when none waits.
    QString pop();
    bool isEmpty() const { return m_turns.isEmpty(); }
    bool contains(const QString &jobId) const;

private:
    QQueue<qint64> m_turns; // the accounts with waiting jobs, in the order of their turns
    QHash<qint64, QQueue<QString>> m_waiting;
};

} // namespace server
