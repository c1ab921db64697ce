#pragma once

#include "host/device_host.h"

#include <QPointer>
#include <functional>

// The application's own storage folder, or the reason it is unavailable.
struct LearningFolder
{
    QString path;  // absolute, existing folder; empty on failure
    QString error; // "应用存储不可用" or a file-system reason; empty on success
    bool isAvailable() const { return error.isEmpty(); }
};

// The client's side of the native method channel "veltrano/device". Each method applies
// the caller's handling of errors and odd results, so no call can stop the client; with
// no host at all every call behaves as if the native side were absent.
class DeviceChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr auto channelName = "veltrano/device";

    explicit DeviceChannel(DeviceHost *host, QObject *parent = nullptr);

    // Result and errors ignored.
    QCoro::Task<> enableScreenGuard();
    QCoro::Task<> setKeepScreenOn(bool enabled);
    // Missing-handler and platform failures are ignored; other errors are returned.
    QCoro::Task<std::optional<DeviceError>> setFullscreen(bool enabled);
    // True only when the native side says the URL was opened; an empty URL is not sent.
    QCoro::Task<bool> openUrl(QString url);
    // The `learning` sub-folder of the application data folder, created when missing.
    QCoro::Task<LearningFolder> learningFolder();
    // The user's pictures folder as the host names it, absolute; "" when the host has none.
    QCoro::Task<QString> picturesFolder();
    // The user's documents folder as the host names it, absolute; "" when the host has none.
    QCoro::Task<QString> documentsFolder();
    // The host's install identifier, trimmed; "" when the host has none or fails.
    QCoro::Task<QString> installDeviceId();
    // The stored session text; "" when none or on any error.
    QCoro::Task<QString> readSecureSession();
    // True only when the native side answers true.
    QCoro::Task<bool> writeSecureSession(QString value);
    QCoro::Task<bool> deleteSecureSession();

    // Handler for calls from the native side (method name, arguments).
    using NativeHandler = std::function<void(const QString &method, const QVariant &arguments)>;
    void setNativeHandler(NativeHandler handler);

private:
    QCoro::Task<DeviceReply> invoke(const QString &method, QVariantMap arguments = {});

    QPointer<DeviceHost> m_host;
    NativeHandler m_nativeHandler;
};
