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
    // when it cannot be read or is not a JSON array of objects.
    StoredRecords load() const;
    // Writes the records to path + ".tmp", flushes them to the disk and renames that file
    // over the queue file, so a reader sees the old or the new content and never a part.
    // Throws QueueStorageError; the queue file is then unchanged.
    void save(const StoredRecords &records) const;

    // The file content for `records`: the same bytes as encoding the array as a whole.
    static QByteArray encode(const StoredRecords &records);

private:
    QString m_path;
};
