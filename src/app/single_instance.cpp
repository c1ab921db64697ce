/*
 * Keeps one client running per user with a lock file and a local socket that share a folder and a
 * name. A start calls claim first; if that returns false, askRunningToRaise repeats askOnce until
 * the running client confirms or the limit is reached. On the other side, answer reads the
 * request, emits raiseRequested and writes the confirmation. The running client can answer only
 * while its event loop runs.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The newline is part of the protocol: answer waits for a whole line before comparing, and askOnce
// looks for the confirmation with its newline.
constexpr char raiseRequest[] = "raise\n";
constexpr char raisedAnswer[] = "raised\n";

QString serverNameFor(const QString &folder, const QString &name)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return name;
#else
    return folder + QLatin1Char('/') + name + QStringLiteral(".socket");
#endif
}

// One attempt: connects, asks and waits for the answer within `limit`.
bool askOnce(const QString &serverName, std::chrono::milliseconds limit)
{
    QLocalSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool raised = false;
    QByteArray received;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::connected, &socket, [&socket] { socket.write(raiseRequest); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        // The confirmation may arrive in pieces, so they are joined before the search.
        received += socket.readAll();
        if (received.contains(raisedAnswer)) {
            raised = true;
            loop.quit();
        }
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    deadline.start(limit);
    socket.connectToServer(serverName);
    // An attempt that fails at once has already sent its error, and quitting a loop that isn't
    // running has no effect; entering it now would wait out the whole deadline.
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return raised;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &name, QObject *parent)
    : QObject(parent),
      m_locking(!folder.isEmpty()),
      m_serverName(serverNameFor(folder, name)),
      m_lock(folder + QLatin1Char('/') + name + QStringLiteral(".lock"))
{
    // A lock is stale only when its process is gone, never because it is old.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied. Each
        // socket deletes itself when its peer is gone.
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

SingleInstance::~SingleInstance() = default;

std::unique_ptr<SingleInstance> SingleInstance::forCurrentUser()
{
    // The name still differs per user, for platforms whose pipe names are shared.
    const QString folder = privateFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                         QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    // The home path gives the same name at every start of one user; 16 hex digits, 8 bytes of the
    // hash, keep it short.
    const QByteArray user = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256);
    const QString name = QStringLiteral("veltrano-student-") + QString::fromLatin1(user.toHex().left(16));
    return std::make_unique<SingleInstance>(folder, name);
}

QString SingleInstance::privateFolder(const QString &runtimeFolder, const QString &cacheFolder)
{
    if (!runtimeFolder.isEmpty())
        return runtimeFolder;
    if (cacheFolder.isEmpty() || !QDir().mkpath(cacheFolder))
        return QString();
    const QString folder = cacheFolder + QStringLiteral("/veltrano-student-instance");
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // mkdir also returns false when it could not create the folder; the checks below then find no
    // directory and give "".
    if (QDir().mkdir(folder, ownerOnly))
        return folder;
    // It was there: only a real folder of this user's counts, and only the user may enter it.
    const QFileInfo info(folder);
    // isDir follows links, so a link to a directory has to be ruled out separately.
    if (info.isSymLink() || !info.isDir())
        return QString();
#ifdef Q_OS_UNIX
    if (info.ownerId() != uint(::geteuid()))
        return QString();
#endif
    return QFile::setPermissions(folder, ownerOnly) ? folder : QString();
}

bool SingleInstance::claim()
{
    if (!m_locking)
        return true;
    // Waits for nobody. Only a lock held by another process gives false; with another error, such
    // as a folder that can't be written, the client runs but does not listen.
    if (!m_lock.tryLock(0))
        return m_lock.error() != QLockFile::LockFailedError;
    // The lock is ours, so a socket left behind belongs to a client that crashed.
    QLocalServer::removeServer(m_serverName);
    m_server.listen(m_serverName);
    return true;
}

bool SingleInstance::askRunningToRaise(std::chrono::milliseconds limit)
{
    // The running client may hold the lock before it listens: try again until the limit.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const auto left = limit - std::chrono::milliseconds(elapsed.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            return false;
        // An attempt ends early when nobody is listening yet; the pause of up to 100 ms below
        // keeps the loop from spinning until the other client is ready.
        if (askOnce(m_serverName, left))
            return true;
        QEventLoop pause;
        QTimer::singleShot(std::min(left, std::chrono::milliseconds(100)), &pause, &QEventLoop::quit);
        pause.exec();
    }
}

void SingleInstance::answer(QLocalSocket *socket)
{
    // Part of a line stays in the socket's buffer, and the next readyRead comes back here.
    if (!socket->canReadLine())
        return;
    if (socket->readLine() == raiseRequest) {
        emit raiseRequested();
        socket->write(raisedAnswer);
    }
    // Qt sends what is still waiting to be written before it closes, so the confirmation isn't
    // lost. Any other line is closed without an answer.
    socket->disconnectFromServer();
}
