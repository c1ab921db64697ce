/*
 * Answers device calls from a table of scripted replies keyed by method name. invoke() records the
 * call at once, waits while the method is held, and looks up the reply only after the wait, so a
 * test can script it between hold() and release().
 */
#include "support/fake_device_host.h"

#include "core/next_signal.h"

QCoro::Task<DeviceReply> FakeDeviceHost::invoke(QString method, QVariantMap arguments)
{
    QPointer<FakeDeviceHost> self(this);
    m_calls.append({method, std::move(arguments)});
    // The signal fires for whichever method is released, so each wake-up checks this one again.
    while (m_held.contains(method)) {
        co_await nextSignal(this, &FakeDeviceHost::released);
        if (!self)
            co_return DeviceReply::failure(DeviceError::Kind::Other, QStringLiteral("host gone"));
    }
    co_return m_replies.value(method, DeviceReply::of(QVariant()));
}

void FakeDeviceHost::answer(const QString &method, const QVariant &value)
{
    m_replies.insert(method, DeviceReply::of(value));
}

void FakeDeviceHost::fail(const QString &method, DeviceError::Kind kind, const QString &message)
{
    m_replies.insert(method, DeviceReply::failure(kind, message));
}

void FakeDeviceHost::removeHandler(const QString &method)
{
    fail(method, DeviceError::Kind::MissingHandler, QStringLiteral("no handler for ") + method);
}

void FakeDeviceHost::hold(const QString &method)
{
    m_held.insert(method);
}

void FakeDeviceHost::release(const QString &method)
{
    // The name must go before the signal: a waiter resumed by it checks m_held and would wait
    // again.
    m_held.remove(method);
    emit released(method);
}

void FakeDeviceHost::emitNativeCall(const QString &method, const QVariant &arguments)
{
    emit nativeCall(method, arguments);
}

QList<FakeDeviceHost::Call> FakeDeviceHost::callsOf(const QString &method) const
{
    QList<Call> matching;
    for (const Call &call : m_calls) {
        if (call.method == method)
            matching.append(call);
    }
    return matching;
}
