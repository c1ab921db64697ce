#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

// One running client per user. Two clients of one account would each rewrite the progress
// queue file from their own memory and lose each other's reports, so the first start claims
// the user's instance lock and listens; a later start asks it to raise its window and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The lock and the socket live in `folder` (a folder only this user may write) under
    // `name`; on Windows the socket is a named pipe called `name`. Without a folder there is
    // no lock and every start runs.
    SingleInstance(const QString &folder, const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's private folder and an instance name that differs between users.
    static std::unique_ptr<SingleInstance> forCurrentUser();

    // The folder for the lock and the socket: the user's runtime folder (the platform hands
    // it out only when the user alone may enter it), else the folder
    // "veltrano-student-instance" in the user's cache folder, made and kept so that only the
    // user may enter it (a short path: a socket's path is limited to about 100 bytes). Never
    // a shared folder such as the temporary one, where another local user could take the
    // lock's name first and keep the client from starting. "" when neither can be had.
    static QString privateFolder(const QString &runtimeFolder, const QString &cacheFolder);

    // False when another live process is the user's running client. True otherwise: this
    // process now is, and listens for later starts (a folder that cannot hold the lock lets
    // the client run rather than refuse to start).
    bool claim();

    // Asks the running client to raise its window, waiting at most `limit` (it may still be
    // starting). True when it confirmed.
    bool askRunningToRaise(std::chrono::milliseconds limit);

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    void answer(QLocalSocket *socket);

    bool m_locking;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};
