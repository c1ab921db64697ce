#pragma once

#include <QString>

// How this client names itself on the wire. Every request that carries a platform or a
// device name takes it from here. The other parts of the identity each have one source too:
// the app version is core's currentVersion (sent in every envelope by BackendClient), the
// install device id comes from installDeviceId() before sign-in and from AccountSummary
// after it, and the display name from AccountSummary.
namespace ClientIdentity {

// The platform the backend knows this client by: its Windows build, whatever the host.
inline const QString platform = QStringLiteral("windows");
// The device name of the sign-in request.
inline const QString deviceName = QStringLiteral("Veltrano Student App");
// The device name of the live-class authorisation, which names the platform instead.
inline const QString liveDeviceName = platform;

// The host platform as the sign-in request reports it ("windows", "linux", "macos").
QString hostPlatformName();

} // namespace ClientIdentity
