#pragma once

#include "host/device_host.h"

namespace QKeychain {
class Job;
}

// The signed-in session's text in the system secret store (Secret Service, KWallet),
// never in a plain file. Answers are the device channel's: read gives the text or null,
// write and remove give true only when the store did it.
class SessionSecretStore : public QObject
{
    Q_OBJECT
public:
    explicit SessionSecretStore(QString service, QObject *parent = nullptr);

    QCoro::Task<DeviceReply> read();
    QCoro::Task<DeviceReply> write(QString text);
    QCoro::Task<DeviceReply> remove();

private:
    // Runs `job` to its end; false when the store went away meanwhile.
    QCoro::Task<bool> run(QKeychain::Job *job);

    QString m_service;
};
