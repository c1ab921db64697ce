#pragma once

#include "support/fake_device_host.h"

#include <optional>

// A scripted native side whose secure session storage keeps what it is given, so that the
// session flows can be followed across sign-in, restart and sign-out. The application
// data folder is `dataPath`; the other methods are FakeDeviceHost's scripts.
class SecureStorageHost : public FakeDeviceHost
{
public:
    using FakeDeviceHost::FakeDeviceHost;

    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap arguments) override
    {
        if (method == QLatin1String("readSecureSession")) {
            co_await FakeDeviceHost::invoke(method, arguments);
            co_return DeviceReply::of(secret ? QVariant(*secret) : QVariant());
        }
        if (method == QLatin1String("writeSecureSession")) {
            co_await FakeDeviceHost::invoke(method, arguments);
            if (!writable)
                co_return DeviceReply::failure(DeviceError::Kind::PlatformFailure, "locked");
            secret = arguments.value("value").toString();
            co_return DeviceReply::of(true);
        }
        if (method == QLatin1String("deleteSecureSession")) {
            co_await FakeDeviceHost::invoke(method, arguments);
            if (!deletable)
                co_return DeviceReply::of(false);
            secret.reset();
            co_return DeviceReply::of(true);
        }
        if (method == QLatin1String("getApplicationDataPath")) {
            co_await FakeDeviceHost::invoke(method, arguments);
            co_return DeviceReply::of(dataPath.isEmpty() ? QVariant() : QVariant(dataPath));
        }
        co_return co_await FakeDeviceHost::invoke(std::move(method), std::move(arguments));
    }

    std::optional<QString> secret;
    bool writable = true;
    bool deletable = true;
    QString dataPath;
};
