/*
 * Answers the client's device calls on Linux by comparing the method name and running the matching
 * branch. Screen saver and session calls are awaited on helper objects that are children of the
 * host, while the full-screen, URL and folder calls finish without suspending. In the other
 * direction, the recorder watch's start and stop signals are passed on as nativeCall; the polling
 * behind them begins with enableScreenGuard.
 */
#include "host/linux/linux_device_host.h"

#include "host/linux/recorder_watch.h"
#include "host/linux/screen_saver_inhibitor.h"
#include "host/linux/session_secret_store.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Bad arguments are reported as Other, the one kind that DeviceChannel::setFullscreen passes on to
// its caller. A missing flag there reads "setFullscreen: `enabled` must be a boolean".
DeviceReply badArgument(const QString &method, const char *key, const char *expected)
{
    return DeviceReply::failure(DeviceError::Kind::Other,
                                QStringLiteral("%1: `%2` must be %3").arg(method, key, expected));
}

bool hasType(const QVariantMap &arguments, const char *key, QMetaType::Type type)
{
    // A missing key gives an invalid QVariant, whose type matches none of the expected ones, so
    // absent and mistyped arguments fail alike. The match is exact: the number 1 does not pass as
    // a boolean.
    return arguments.value(QString::fromLatin1(key)).typeId() == type;
}

QVariantMap riskOfType(const char *type)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)}};
}

} // namespace

LinuxDeviceHost::LinuxDeviceHost(QObject *parent)
    : LinuxDeviceHost(new RecorderWatch(), parent)
{
}

// The inhibitor is given the function sessionBus, not a connection, so constructing the host does
// not yet connect to the bus.
LinuxDeviceHost::LinuxDeviceHost(RecorderWatch *recorderWatch, QObject *parent)
    : DeviceHost(parent),
      m_recorderWatch(recorderWatch),
      m_secrets(new SessionSecretStore(QStringLiteral("veltrano-student"), this)),
      m_screenSaver(new ScreenSaverInhibitor(&QDBusConnection::sessionBus, this))
{
    // Parenting makes the host the owner, so the watch is deleted with it. The pointer is used at
    // once and must not be null.
    m_recorderWatch->setParent(this);
    connect(m_recorderWatch, &RecorderWatch::recordingStarted, this,
            [this] { emit nativeCall(QStringLiteral("onSecurityRisk"), riskOfType("screen_record")); });
    connect(m_recorderWatch, &RecorderWatch::recordingStopped, this, [this] {
        emit nativeCall(QStringLiteral("onSecurityRisk"), riskOfType("screen_record_stopped"));
    });
}

void LinuxDeviceHost::setWindow(QWindow *window)
{
    // Held as a QPointer: a window that is destroyed later reads as null, and setFullscreen then
    // answers as if none had been set.
    m_window = window;
}

// Both parameters are taken by value so that they live in the coroutine frame while a helper is
// awaited.
QCoro::Task<DeviceReply> LinuxDeviceHost::invoke(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("enableScreenGuard"))
        co_return enableScreenGuard();
    if (method == QLatin1String("setFullscreen"))
        co_return setFullscreen(arguments);
    if (method == QLatin1String("openUrl"))
        co_return openUrl(arguments);
    if (method == QLatin1String("getApplicationDataPath"))
        co_return applicationDataPath();
    if (method == QLatin1String("getPicturesPath"))
        co_return picturesPath();
    if (method == QLatin1String("getDocumentsPath"))
        co_return documentsPath();
    if (method == QLatin1String("setKeepScreenOn")) {
        // Without this check a missing flag would convert to false and release the screen instead
        // of reporting the bad call.
        if (!hasType(arguments, "enabled", QMetaType::Bool))
            co_return badArgument(method, "enabled", "a boolean");
        co_return co_await m_screenSaver->setInhibited(arguments.value(QStringLiteral("enabled")).toBool());
    }
    if (method == QLatin1String("readSecureSession"))
        co_return co_await m_secrets->read();
    if (method == QLatin1String("writeSecureSession")) {
        // Without this check a missing value would convert to an empty text and be written over
        // the stored session.
        if (!hasType(arguments, "value", QMetaType::QString))
            co_return badArgument(method, "value", "text");
        co_return co_await m_secrets->write(arguments.value(QStringLiteral("value")).toString());
    }
    if (method == QLatin1String("deleteSecureSession"))
        co_return co_await m_secrets->remove();
    // getInstallDeviceId ends here, for example, and DeviceChannel::installDeviceId turns the
    // error into an empty text.
    co_return DeviceReply::failure(DeviceError::Kind::MissingHandler,
                                   QStringLiteral("no handler for %1").arg(method));
}

DeviceReply LinuxDeviceHost::enableScreenGuard()
{
    m_recorderWatch->start();
    return DeviceReply::of(false);
}

DeviceReply LinuxDeviceHost::setFullscreen(const QVariantMap &arguments)
{
    if (!hasType(arguments, "enabled", QMetaType::Bool))
        return badArgument(QStringLiteral("setFullscreen"), "enabled", "a boolean");
    if (!m_window)
        return DeviceReply::failure(DeviceError::Kind::PlatformFailure, QStringLiteral("no window"));
    // Only the full-screen flag changes, so a maximised window comes back maximised.
    Qt::WindowStates states = m_window->windowStates();
    // A maximised window that goes full screen carries both flags; clearing the full-screen one
    // leaves the maximised flag in place.
    states.setFlag(Qt::WindowFullScreen, arguments.value(QStringLiteral("enabled")).toBool());
    m_window->setWindowStates(states);
    return DeviceReply::of(true);
}

DeviceReply LinuxDeviceHost::openUrl(const QVariantMap &arguments)
{
    if (!hasType(arguments, "url", QMetaType::QString))
        return badArgument(QStringLiteral("openUrl"), "url", "text");
    // Addresses come from the backend: only web pages go to the desktop, never local
    // files or other handlers that could start a program.
    const QUrl url(arguments.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A file address fails on its scheme, and text without any scheme fails as well. Because of
    // the short-circuit below, the desktop is not called for a rejected address, and the answer is
    // the value false, not an error.
    const bool isWebPage = url.isValid() && !url.host().isEmpty()
                           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
    return DeviceReply::of(isWebPage && QDesktopServices::openUrl(url));
}

DeviceReply LinuxDeviceHost::applicationDataPath() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location becomes a null value, which DeviceChannel reads as no path.
    // AppDataLocation is built from the organisation and application names, so changing either one
    // moves the learning folder.
    return DeviceReply::of(path.isEmpty() ? QVariant() : QVariant(path));
}

// The XDG pictures directory (user-dirs.dirs), else ~/Pictures.
DeviceReply LinuxDeviceHost::picturesPath() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return DeviceReply::of(path.isEmpty() ? QVariant() : QVariant(path));
}

// The XDG documents directory (user-dirs.dirs), else ~/Documents.
DeviceReply LinuxDeviceHost::documentsPath() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return DeviceReply::of(path.isEmpty() ? QVariant() : QVariant(path));
}
