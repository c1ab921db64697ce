#pragma once

#include <QObject>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <optional>

// An error answered by the native side of the device channel.
struct DeviceError
{
    enum class Kind {
        MissingHandler,  // the native side has no handler for the method
        PlatformFailure, // the native side tried and the platform refused
        Other,           // anything else (bad arguments, internal failure)
    };
    Kind kind = Kind::Other;
    QString message;
};

// What one native method call answered: a value, or an error.
struct DeviceReply
{
    QVariant value;
    std::optional<DeviceError> error;

    static DeviceReply of(QVariant value) { return {std::move(value), std::nullopt}; }
    static DeviceReply failure(DeviceError::Kind kind, QString message = {})
    {
        return {QVariant(), DeviceError{kind, std::move(message)}};
    }
};

// The native side of the "veltrano/device" channel: one method-call entry point for the
// client's calls and one signal for calls from the native side to the client.
class DeviceHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs `method` with an argument object; the reply carries the result or an error.
    virtual QCoro::Task<DeviceReply> invoke(QString method, QVariantMap arguments) = 0;

signals:
    // A call from the native side: `arguments` is an object (QVariantMap) or a bare value.
    void nativeCall(const QString &method, const QVariant &arguments);
};
