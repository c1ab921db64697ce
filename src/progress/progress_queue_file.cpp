#include "progress/progress_queue_file.h"

#include "progress/queue_storage_error.h"

#include <QFile>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

QString failureText(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 %2：%3").arg(what, path, reason);
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

StoredRecords ProgressQueueFile::load() const
{
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw QueueStorageError(failureText(QStringLiteral("无法读取学习记录"), m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QueueStorageError(failureText(QStringLiteral("无法读取学习记录"), m_path, file.errorString()));

    std::optional<Json> content = parseJson(bytes);
    const QString corrupt = failureText(QStringLiteral("学习记录文件已损坏"), m_path,
                                        QStringLiteral("不是记录对象的 JSON 数组"));
    if (!content || !content->is_array())
        throw QueueStorageError(corrupt);
    StoredRecords records;
    records.reserve(content->size());
    for (auto it = content->begin(); it != content->end(); ++it) {
        if (!it->is_object())
            throw QueueStorageError(corrupt);
        records.push_back(makeStoredRecord(std::move(*it)));
    }
    return records;
}

void ProgressQueueFile::save(const StoredRecords &records) const
{
    const QString temporary = m_path + QStringLiteral(".tmp");
    const QByteArray content = encode(records);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw QueueStorageError(failureText(QStringLiteral("无法写入学习记录"), temporary, file.errorString()));
    if (file.write(content) != content.size() || !syncToDisk(file)) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw QueueStorageError(failureText(QStringLiteral("无法写入学习记录"), temporary, reason));
    }
    file.close();

    // std::filesystem::rename replaces an existing target, on Windows too.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(m_path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        throw QueueStorageError(failureText(QStringLiteral("无法替换学习记录文件"), m_path,
                                            QString::fromLocal8Bit(error.message())));
    }
}

QByteArray ProgressQueueFile::encode(const StoredRecords &records)
{
    qsizetype size = 2;
    for (const StoredRecordPtr &record : records)
        size += record->encoded.size() + 1;
    QByteArray content;
    content.reserve(size);
    content.append('[');
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            content.append(',');
        content.append(records[i]->encoded);
    }
    content.append(']');
    return content;
}
