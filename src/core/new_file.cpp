/*
 * Tries candidate names in order and fills the first free one, returning either its path or a
 * reason. Opening with NewOnly tests and claims a name in one step, so two writers cannot both get
 * it.
 */
#include "core/new_file.h"

#include "core/file_sync.h"

#include <QDir>
#include <QFile>

NewFile writeNewFile(const QString &folder, const std::function<QString(int attempt)> &nameOf,
                     int attempts, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("cannot create the folder %1").arg(folder)};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QFile file(QDir(folder).filePath(nameOf(attempt)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name leads to the next attempt; another cause of failure ends the
            // search at once.
            if (file.exists())
                continue;
            return {{}, QStringLiteral("cannot create %1: %2").arg(file.fileName(), file.errorString())};
        }
        if (file.write(bytes) != bytes.size() || !syncToDisk(file)) {
            // The reason is read before close() and remove(), which can reset the file's error.
            const QString failure = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            file.close();
            file.remove();
            return {{}, failure};
        }
        file.close();
        syncFolder(folder);
        return {file.fileName(), {}};
    }
    return {{}, QStringLiteral("every name is taken in %1").arg(folder)};
}
