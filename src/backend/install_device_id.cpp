/*
 * Finds the identifier that stands for this installation, asking the host first and falling back
 * to a small text file. The file route tries the current path, then the older ones, and makes a
 * new identifier only when none of them yields a valid text. Text from a file is used only after
 * it passes isInstallDeviceId. No state is held between calls, so the answer stays the same from
 * run to run only through the host or a stored file.
 */
#include "backend/install_device_id.h"

#include "host/device_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString fileName = QStringLiteral("device_id");

// A variable that is unset and one that holds only blanks both come out empty, so callers need a
// single isEmpty test.
QString trimmed(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

// The file's identifier when it holds a valid one; nullopt when it is missing or invalid.
// A file that exists but cannot be read is a failure of the file store.
struct ReadOutcome
{
    std::optional<QString> id;
    bool failed = false;
};

ReadOutcome readIdFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, true};
    // Cleaning comes before the check, so "dv0123456789abcdef" with a line break after it is
    // accepted as "DV0123456789ABCDEF".
    const QString text = QString::fromUtf8(file.readAll()).trimmed().toUpper();
    // readAll reports no failure itself. Without this test a broken read would look like invalid
    // content, and the caller would write a new identifier over the file.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, true};
    if (!isInstallDeviceId(text))
        return {};
    return {text, false};
}

// Writes the identifier atomically, creating the folder; false when anything fails.
bool writeIdFile(const QString &path, const QString &id)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write needs no test: after a failed write commit returns false and leaves any
    // existing file as it was.
    file.write(id.toUtf8());
    return file.commit();
}

QString idFromFiles(const FolderEnvironment &environment)
{
    const QString current = deviceIdFilePath(environment);
    const ReadOutcome stored = readIdFile(current);
    // The unreadable file may still hold the valid identifier, so nothing is written over it.
    if (stored.failed)
        return newInstallDeviceId();
    if (stored.id)
        return *stored.id;

    for (const QString &older : olderDeviceIdFiles(environment)) {
        const ReadOutcome found = readIdFile(older);
        // Only `id` is looked at, so an older file that cannot be read is passed over like a
        // missing one.
        if (found.id)
            return writeIdFile(current, *found.id) ? *found.id : newInstallDeviceId();
    }
    // A fresh identifier that could not be stored is still used, for this call only.
    const QString made = newInstallDeviceId();
    writeIdFile(current, made);
    return made;
}

} // namespace

QString newInstallDeviceId()
{
    QByteArray bytes(8, Qt::Uninitialized);
    // Two 32-bit words fill the 8 bytes, which toHex turns into the 16 digits the format asks for.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 2);
    return QStringLiteral("DV") + QString::fromLatin1(bytes.toHex()).toUpper();
}

bool isInstallDeviceId(const QString &text)
{
    static const QRegularExpression format(QStringLiteral("^DV[0-9A-F]{16}$"));
    return format.match(text).hasMatch();
}

QString deviceIdFolder(const FolderEnvironment &environment)
{
    if (const QString localAppData = trimmed(environment.localAppData); !localAppData.isEmpty())
        return environment.join({localAppData, QStringLiteral("Veltrano")});
    if (const QString profile = trimmed(environment.userProfile); !profile.isEmpty())
        return environment.join(
            {profile, QStringLiteral("AppData"), QStringLiteral("Local"), QStringLiteral("Veltrano")});
    const QString home = trimmed(environment.home ? environment.home : environment.userProfile);
    if (!home.isEmpty())
        return environment.join({home, QStringLiteral(".veltrano_app")});
    return environment.join({environment.tempFolder, QStringLiteral("veltrano_app")});
}

QString deviceIdFilePath(const FolderEnvironment &environment)
{
    return environment.join({deviceIdFolder(environment), fileName});
}

QStringList olderDeviceIdFiles(const FolderEnvironment &environment)
{
    QStringList candidates;
    if (const QString home = trimmed(environment.home); !home.isEmpty())
        candidates << environment.join({home, QStringLiteral(".veltrano_app"), fileName});
    candidates << environment.join({environment.tempFolder, QStringLiteral("veltrano_app"), fileName});
    // When the current folder is itself the home or temp one, its path is among the candidates and
    // would be read a second time.
    candidates.removeAll(deviceIdFilePath(environment));
    return candidates;
}

// The environment is taken by value so that it lives in the coroutine across the co_await; the
// device is a reference and must outlive the task.
QCoro::Task<QString> installDeviceId(DeviceChannel &device, FolderEnvironment environment)
{
    const QString native = co_await device.installDeviceId();
    if (!native.isEmpty())
        co_return native;
    co_return idFromFiles(environment);
}
