/*
 * Turns each client request into a named call with an argument map, sends it through one private
 * invoke, and reduces the DeviceReply to a plain result such as a bool, a text or a folder. The
 * coroutines suspend while the host answers; invoke converts an absent host or a thrown
 * std::exception into an error reply, so the methods built on it only have to inspect replies.
 * Calls in the other direction arrive through the host's nativeCall signal and go to the one
 * handler held by the channel.
 */
#include "host/device_channel.h"

#include <QDir>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

const QString storageUnavailable = QStringLiteral("应用存储不可用");

bool isText(const QVariant &value)
{
    // Tests the stored type, not whether a conversion exists: a variant holding the number 5 could
    // convert to "5" but is not accepted as text.
    return value.typeId() == QMetaType::QString;
}

// Only the boolean true counts: "true", 1 and other true-ish values do not.
bool isTrueReply(const DeviceReply &reply)
{
    return !reply.error && reply.value.typeId() == QMetaType::Bool && reply.value.toBool();
}

// The reply's text, trimmed; "" for an error or anything that is not text.
QString trimmedText(const DeviceReply &reply)
{
    return !reply.error && isText(reply.value) ? reply.value.toString().trimmed() : QString();
}

// A user folder the host named: absolute and cleaned; "" for none, and for a relative path,
// which would land wherever the process happens to run.
QString absoluteFolder(const DeviceReply &reply)
{
    const QString path = trimmedText(reply);
    // QDir counts the empty path as relative, so a failed or non-text reply also ends in the empty
    // result.
    return QDir::isRelativePath(path) ? QString() : QDir::cleanPath(path);
}

// Creates `path` with its parents; the file-system reason when that fails.
QString createFolder(const QString &path)
{
    // The error_code overloads report file-system failures by value instead of throwing
    // filesystem_error, so the reason can become part of the returned text.
    std::error_code error;
    const std::filesystem::path folder(path.toStdU16String());
    std::filesystem::create_directories(folder, error);
    // Confirms that the result really is a directory. When is_directory itself fails, it has set
    // `error`, and that reason is kept instead of being replaced.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (!error)
        return {};
    return QStringLiteral("无法创建文件夹 %1：%2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.message()));
}

QVariantMap argument(const char *key, const QVariant &value)
{
    return {{QString::fromLatin1(key), value}};
}

} // namespace

DeviceChannel::DeviceChannel(DeviceHost *host, QObject *parent)
    : QObject(parent), m_host(host)
{
    if (host) {
        // The channel is the connection's context object, so the connection ends when the channel
        // does. The handler is looked up at each call: one set later still takes effect, and a
        // call that arrives while none is set is dropped.
        connect(host, &DeviceHost::nativeCall, this,
                [this](const QString &method, const QVariant &arguments) {
                    if (m_nativeHandler)
                        m_nativeHandler(method, arguments);
                });
    }
}

void DeviceChannel::setNativeHandler(NativeHandler handler)
{
    m_nativeHandler = std::move(handler);
}

QCoro::Task<> DeviceChannel::enableScreenGuard()
{
    co_await invoke(QStringLiteral("enableScreenGuard"));
}

QCoro::Task<> DeviceChannel::setKeepScreenOn(bool enabled)
{
    co_await invoke(QStringLiteral("setKeepScreenOn"), argument("enabled", enabled));
}

QCoro::Task<std::optional<DeviceError>> DeviceChannel::setFullscreen(bool enabled)
{
    const DeviceReply reply =
        co_await invoke(QStringLiteral("setFullscreen"), argument("enabled", enabled));
    // MissingHandler and PlatformFailure both leave as nullopt, so a host that answers "no window"
    // does not look like an error to the caller.
    if (reply.error && reply.error->kind == DeviceError::Kind::Other)
        co_return reply.error;
    co_return std::nullopt;
}

QCoro::Task<bool> DeviceChannel::openUrl(QString url)
{
    url = url.trimmed();
    if (url.isEmpty())
        co_return false;
    co_return isTrueReply(co_await invoke(QStringLiteral("openUrl"), argument("url", url)));
}

QCoro::Task<LearningFolder> DeviceChannel::learningFolder()
{
    const QString dataPath = trimmedText(co_await invoke(QStringLiteral("getApplicationDataPath")));
    // A relative path would land wherever the process happens to run: treat it as no path.
    if (dataPath.isEmpty() || QDir::isRelativePath(dataPath))
        co_return LearningFolder{{}, storageUnavailable};
    // A data path of /data/app/ gives /data/app/learning, because cleanPath also collapses the
    // doubled slash.
    const QString path = QDir::cleanPath(dataPath + QStringLiteral("/learning"));
    const QString failure = createFolder(path);
    if (!failure.isEmpty())
        co_return LearningFolder{{}, failure};
    co_return LearningFolder{path, {}};
}

QCoro::Task<QString> DeviceChannel::picturesFolder()
{
    co_return absoluteFolder(co_await invoke(QStringLiteral("getPicturesPath")));
}

QCoro::Task<QString> DeviceChannel::documentsFolder()
{
    co_return absoluteFolder(co_await invoke(QStringLiteral("getDocumentsPath")));
}

QCoro::Task<QString> DeviceChannel::installDeviceId()
{
    co_return trimmedText(co_await invoke(QStringLiteral("getInstallDeviceId")));
}

QCoro::Task<QString> DeviceChannel::readSecureSession()
{
    const DeviceReply reply = co_await invoke(QStringLiteral("readSecureSession"));
    // Not trimmed, unlike the other texts: the session must come back exactly as the host returned
    // it.
    co_return !reply.error && isText(reply.value) ? reply.value.toString() : QString();
}

QCoro::Task<bool> DeviceChannel::writeSecureSession(QString value)
{
    co_return isTrueReply(
        co_await invoke(QStringLiteral("writeSecureSession"), argument("value", value)));
}

QCoro::Task<bool> DeviceChannel::deleteSecureSession()
{
    co_return isTrueReply(co_await invoke(QStringLiteral("deleteSecureSession")));
}

// `method` is a reference that is used after suspension points, so the string must outlive the
// await. The callers ensure this by awaiting invoke in the same expression that creates the name.
QCoro::Task<DeviceReply> DeviceChannel::invoke(const QString &method, QVariantMap arguments)
{
    // Taken before suspending, since the channel may be destroyed while the host answers. The
    // check after the await uses this guard and touches no member.
    QPointer<DeviceChannel> self(this);
    QPointer<DeviceHost> host = m_host;
    if (!host)
        co_return DeviceReply::failure(DeviceError::Kind::MissingHandler,
                                       QStringLiteral("no native side for %1").arg(method));
    DeviceReply reply;
    try {
        reply = co_await host->invoke(method, std::move(arguments));
    } catch (const std::exception &error) {
        // A throwing host must not stop the caller: it counts as a failed call.
        reply = DeviceReply::failure(DeviceError::Kind::Other, QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return DeviceReply::failure(DeviceError::Kind::Other, QStringLiteral("channel closed"));
    co_return reply;
}
