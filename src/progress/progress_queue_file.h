#pragma once

#include "progress/stored_record.h"

#include <QString>

// The queue file of one account: a JSON array of record objects, oldest first.
class ProgressQueueFile
{
public:
    explicit ProgressQueueFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    // The file's records; none when the file does not exist. Throws QueueStorageError
    // when it cannot be read, CorruptQueueFileError when it is not a JSON array of objects.
    StoredRecords load() const;
    // Writes the records to a new temporary file of a unique name next to the queue file,
    // flushes them to the disk, renames that file over the queue file and flushes the folder,
    // so a reader sees the old or the new content and never a part, and the rename survives
    // a power cut. Throws QueueStorageError; the queue file is then unchanged.
    void save(const StoredRecords &records) const;
    // Moves the queue file aside, kept under a name with the time stamp `nowMs` (local
    // time), so that a fresh queue can start. Gives the new path; throws QueueStorageError.
    QString setAside(qint64 nowMs) const;
    // Removes temporary files that an interrupted save left behind.
    void removeLeftovers() const;

    // The records of a file content; throws CorruptQueueFileError when it is not a JSON
    // array of objects.
    static StoredRecords decode(const QByteArray &content);
    // The file content for `records`: the same bytes as encoding the array as a whole.
    static QByteArray encode(const StoredRecords &records);

private:
    QString m_path;
};
