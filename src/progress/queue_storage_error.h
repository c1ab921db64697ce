#pragma once

#include <QString>
#include <stdexcept>

// A queue operation could not read or write its file; `message` says why. It travels only
// inside the queue: submit and flush turn it into their answers.
class QueueStorageError : public std::runtime_error
{
public:
    explicit QueueStorageError(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message))
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The queue file exists but is not a JSON array of record objects.
class CorruptQueueFileError : public QueueStorageError
{
public:
    using QueueStorageError::QueueStorageError;
};
