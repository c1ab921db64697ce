#pragma once

#include "host/device_host.h"

#include <QHash>
#include <QList>
#include <QSet>

// A scriptable native side. Every method has a handler answering null until a test scripts
// another answer; calls are recorded, and a held method waits until it is released.
class FakeDeviceHost : public DeviceHost
{
    Q_OBJECT
public:
    struct Call
    {
        QString method;
        QVariantMap arguments;
    };

    using DeviceHost::DeviceHost;

    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap arguments) override;

    void answer(const QString &method, const QVariant &value);
    void fail(const QString &method, DeviceError::Kind kind, const QString &message = {});
    void removeHandler(const QString &method);

    // Calls of a held method wait; release answers them with the reply scripted by then.
    void hold(const QString &method);
    void release(const QString &method);

    void emitNativeCall(const QString &method, const QVariant &arguments = {});

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(const QString &method) const;

signals:
    void released(const QString &method);

private:
    QHash<QString, DeviceReply> m_replies;
    QSet<QString> m_held;
    QList<Call> m_calls;
};
