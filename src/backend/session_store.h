#pragma once

#include "backend/folder_environment.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class DeviceChannel;

// The signed-in session between runs: a JSON object {account, token?} in the host's secure
// storage, disabled by the `signed-out` marker file in the learning folder whatever the
// storage still holds. Also reads, once, the plain credentials file of earlier versions.
class SessionStore
{
public:
    struct LegacyAccount
    {
        QString account;
        QString token; // read for completeness; the client never uses it
    };

    static inline const QString markerName = QStringLiteral("signed-out");
    static inline const QString clearFailedText = QStringLiteral("无法清除本机登录状态");

    SessionStore(DeviceChannel &device, FolderEnvironment environment = FolderEnvironment::fromProcess());

    // The stored object, or nullopt when the marker exists, nothing is stored or it is
    // not a JSON object. Never fails.
    QCoro::Task<std::optional<Json>> readStoredSession();
    // True when the storage took it (the marker is then removed); on any failure the
    // store is cleared and false is given.
    QCoro::Task<bool> storeSession(Json session);
    // Keeps only the phone: the next sign-in screen shows it, but nothing can be resumed.
    // True when stored, as storeSession.
    QCoro::Task<bool> storePhoneOnly(QString phone);
    // Writes the marker and deletes the stored session; the error text when neither worked.
    QCoro::Task<std::optional<QString>> clearStoredSession();

    // The account and token lines of the legacy file; both "" when absent or unreadable.
    QCoro::Task<LegacyAccount> readLegacyAccount();
    // Removes the legacy file when it exists; errors ignored.
    QCoro::Task<> deleteLegacyCredentials();

    // `cred` under HOME (USERPROFILE when HOME is not set) /.veltrano_app, or under
    // <temp>/veltrano_app when that folder variable is empty.
    QString legacyCredentialPath() const;

private:
    QCoro::Task<QString> markerPath();

    DeviceChannel &m_device;
    FolderEnvironment m_environment;
};
