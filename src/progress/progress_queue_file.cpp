/*
 * Reads and writes the queue file of one account as a whole. Loading turns the bytes into records
 * through decode and keeps two failures apart: a file that cannot be read, and one whose content
 * is not usable, which the caller may move away with setAside. Saving joins the already encoded
 * records and puts them in place through a temporary file and a rename. Failures reach the caller
 * as exceptions, apart from a folder flush or the removal of a leftover, which do not stop the
 * work. Log lines name files through loggedName.
 */
#include "progress/progress_queue_file.h"

#include "backend/mask_phone.h"
#include "core/file_sync.h"
#include "progress/progress_logging.h"
#include "progress/queue_storage_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace {

// The suffix of temporary files: "<queue file>.<random>.tmp".
constexpr char temporarySuffix[] = ".tmp";

// The arg overload with three values fills all places in one pass, so a "%1" inside a path or
// reason is not taken for a place.
QString failureText(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 %2：%3").arg(what, path, reason);
}

// The queue file name for logs: the phone in it masked.
QString loggedName(const QString &path)
{
    // Drops the folder and masks the first run of 11 digits. In a name made by setAside the phone
    // comes first, and the parts of the time stamp are shorter than that.
    const QString name = QFileInfo(path).fileName();
    static const QRegularExpression phone(QStringLiteral("\\d{11}"));
    const QRegularExpressionMatch match = phone.match(name);
    return match.hasMatch() ? QString(name).replace(match.capturedStart(), match.capturedLength(),
                                                    maskPhone(match.captured()))
                            : name;
}

std::error_code renameReplacing(const QString &from, const QString &to)
{
    // std::filesystem::rename replaces an existing target, on Windows too.
    std::error_code error;
    // The paths go over as UTF-16, so names outside the local 8-bit code page survive on Windows.
    // With the error argument, a failed rename is returned and not thrown.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return error;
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
    // readAll gives what it got so far when reading fails. Without this check a cut-off content
    // would look corrupt, and an intact file would be moved aside.
    if (file.error() != QFileDevice::NoError)
        throw QueueStorageError(failureText(QStringLiteral("无法读取学习记录"), m_path, file.errorString()));

    try {
        return decode(bytes);
    } catch (const CorruptQueueFileError &error) {
        // decode knows only the bytes, so the path is added to its message here.
        throw CorruptQueueFileError(failureText(QStringLiteral("学习记录文件已损坏"), m_path,
                                                error.message()));
    }
}

StoredRecords ProgressQueueFile::decode(const QByteArray &content)
{
    std::optional<Json> array = parseJson(content);
    const QString notRecords = QStringLiteral("不是记录对象的 JSON 数组");
    if (!array || !array->is_array())
        throw CorruptQueueFileError(notRecords);
    StoredRecords records;
    records.reserve(array->size());
    for (auto it = array->begin(); it != array->end(); ++it) {
        // One element that is no object makes the whole file corrupt; no partial list is returned.
        if (!it->is_object())
            throw CorruptQueueFileError(notRecords);
        records.push_back(makeStoredRecord(std::move(*it)));
    }
    return records;
}

void ProgressQueueFile::save(const StoredRecords &records) const
{
    const QByteArray content = encode(records);
    // A name of its own for every save: two writers never share a temporary file.
    QTemporaryFile file(m_path + QStringLiteral(".XXXXXX") + QLatin1String(temporarySuffix));
    if (!file.open())
        throw QueueStorageError(failureText(QStringLiteral("无法写入学习记录"), file.fileTemplate(), file.errorString()));
    // The content has to be on the disk before the rename, or a power cut could leave the queue
    // file's name on incomplete data. On a throw the destructor of QTemporaryFile deletes the
    // temporary file.
    if (file.write(content) != content.size() || !syncToDisk(file)) {
        const QString reason = file.errorString();
        qCWarning(lcQueue) << "queue file" << loggedName(m_path) << "not written:" << reason;
        throw QueueStorageError(failureText(QStringLiteral("无法写入学习记录"), file.fileName(), reason));
    }
    // Windows may refuse to rename a file that is still open. The temporary file keeps its name
    // after closing.
    file.close();

    if (const std::error_code error = renameReplacing(file.fileName(), m_path)) {
        qCWarning(lcQueue) << "queue file" << loggedName(m_path) << "not replaced:" << error.message().c_str();
        throw QueueStorageError(failureText(QStringLiteral("无法替换学习记录文件"), m_path,
                                            QString::fromLocal8Bit(error.message())));
    }
    file.setAutoRemove(false); // it is the queue file now
    // The content is in place either way; a folder that cannot be flushed only loses the
    // guarantee for a power cut, so it is reported and not failed.
    if (!syncFolder(QFileInfo(m_path).absolutePath()))
        qCWarning(lcQueue) << "folder of" << loggedName(m_path) << "not flushed to the disk";
}

QString ProgressQueueFile::setAside(qint64 nowMs) const
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(nowMs).toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString kept = m_path;
    // Removes the 5 characters of ".json", so "progress-X.json" becomes
    // "progress-X.corrupt-<stamp>.json". That name matches neither pattern of removeLeftovers.
    if (kept.endsWith(QLatin1String(".json")))
        kept.chop(5);
    kept += QStringLiteral(".corrupt-") + stamp + QStringLiteral(".json");
    // QFile::rename does not overwrite: if the new name is taken it fails, and the earlier backup
    // is kept.
    if (!QFile::rename(m_path, kept)) {
        qCWarning(lcQueue) << "corrupt queue file" << loggedName(m_path) << "could not be moved aside";
        throw QueueStorageError(failureText(QStringLiteral("无法移开已损坏的学习记录文件"), m_path,
                                            QStringLiteral("重命名失败")));
    }
    syncFolder(QFileInfo(m_path).absolutePath());
    qCWarning(lcQueue) << "corrupt queue file moved aside as" << loggedName(kept);
    return kept;
}

void ProgressQueueFile::removeLeftovers() const
{
    const QFileInfo queueFile(m_path);
    QDir folder = queueFile.absoluteDir();
    // The first pattern finds the names save makes, such as "progress-X.json.Ab12Cd.tmp", the
    // second a plain "progress-X.json.tmp". The queue file itself has no such ending.
    const QStringList leftovers = folder.entryList(
        {queueFile.fileName() + QStringLiteral(".*") + QLatin1String(temporarySuffix),
         queueFile.fileName() + QLatin1String(temporarySuffix)},
        QDir::Files | QDir::Hidden);
    for (const QString &leftover : leftovers)
        folder.remove(leftover);
}

QByteArray ProgressQueueFile::encode(const StoredRecords &records)
{
    // Two brackets plus one comma per record, one more than needed when there are records: sizes
    // 10 and 20 reserve 34 bytes for a content of 33. An empty list gives "[]".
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
