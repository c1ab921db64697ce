#pragma once

#include "server/http/http_limits.h"
#include "server/storage/database_location.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <optional>

namespace server {

// What the command line asks of the server.
struct ServerSettings
{
    DatabaseLocation database;
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 port = 0; // 0: any free port
    QString certificatePath;
    QString keyPath;
    bool gatewayWrap = false;
    // How long a sign-in session lives, in seconds.
    qint64 sessionTtlSeconds = 7 * 24 * 60 * 60;
    // Fill a database that has no accounts yet with the demo accounts and catalogue.
    bool seedDemo = false;
    // --set-config KEY=VALUE pairs in the order given; an empty value removes the key.
    QList<QPair<QString, QString>> configChanges;
    // Folder of the lesson media (one sub-folder per lesson id); empty: no media is served.
    QString mediaDir;
    // File holding the secret that signs media, material and capture links; empty: a random
    // secret per start (refused with a shared database, whose instances must all sign alike).
    QString mediaSecretFile;
    // How long a signed media link stays valid, in seconds.
    qint64 mediaLinkTtlSeconds = 2 * 60 * 60;
    // How long a signed material link stays valid, in seconds.
    qint64 materialLinkTtlSeconds = 5 * 60;
    // How long a signed link to a rendered capture stays valid, in seconds.
    qint64 captureLinkTtlSeconds = 5 * 60;
    // File of the words that hold a danmaku for moderation, one per line; empty: the
    // built-in demo list.
    QString moderationWordsFile;
    // Where clients reach the server, for the links it signs, when that is not its own
    // address (behind a balancer); empty: https://<listen address>:<port>.
    QUrl publicUrl;
    // Registers the actions that tests use to break media and move the clock on purpose.
    bool enableTestActions = false;
    // What one connection may cost; the connection cap and the request time limit can be set.
    HttpLimits httpLimits;
    // Balancers in front (--proxy-protocol-from): their connections start with a PROXY header
    // that names the client, whose address the sign-in budgets count.
    QList<QHostAddress> balancers;
    // Print the demo lessons that need media (tab-separated) and exit; needs no other option.
    bool listDemoMedia = false;

    // Parses arguments (arguments[0] is the program). --help prints the usage and --version
    // the version, and both exit.
    // nullopt with the reason in error for a missing or malformed option.
    static std::optional<ServerSettings> fromArguments(const QStringList &arguments,
                                                       QString *error);
};

} // namespace server
