#include "core/clock.h"
#include "server/action_router.h"
#include "server/actions/account_actions.h"
#include "server/actions/app_config_store.h"
#include "server/actions/catalogue_actions.h"
#include "server/actions/config_actions.h"
#include "server/actions/security_actions.h"
#include "server/database.h"
#include "server/demo_data.h"
#include "server/http_front.h"
#include "server/quit_on_signals.h"
#include "server/schema_migrations.h"
#include "server/session_store.h"
#include "server/server_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <cstdio>

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int fail(int exitCode, const QString &reason)
{
    std::fprintf(stderr, "veltrano-server: %s\n", qPrintable(reason));
    return exitCode;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslKey readPrivateKey(const QString &path)
{
    const QByteArray pem = readFile(path);
    const QSslKey rsa(pem, QSsl::Rsa);
    return rsa.isNull() ? QSslKey(pem, QSsl::Ec) : rsa;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrano-server"));

    QString error;
    const std::optional<ServerSettings> settings =
        ServerSettings::fromArguments(QCoreApplication::arguments(), &error);
    if (!settings)
        return fail(exitUsage, error);

    Database database;
    if (!database.open(settings->databasePath) || !database.migrate(schemaMigrations()))
        return fail(exitFailure, QStringLiteral("database %1: %2")
                                     .arg(settings->databasePath, database.errorText()));
    try {
        AppConfigStore config(database);
        for (const auto &[key, value] : settings->configChanges) {
            if (!config.set(key, value, &error))
                return fail(exitUsage, error);
        }
        if (settings->seedDemo)
            seedDemoData(database, Clock::system().nowMs());
    } catch (const DatabaseError &storeError) {
        return fail(exitFailure, QString::fromUtf8(storeError.what()));
    }

    const QSslCertificate certificate(readFile(settings->certificatePath));
    const QSslKey key = readPrivateKey(settings->keyPath);
    if (certificate.isNull() || key.isNull())
        return fail(exitFailure, QStringLiteral("cannot read the certificate or key"));

    const SessionPolicy sessionPolicy{Clock::system(), settings->sessionTtlSeconds};
    ActionRouter router(database);
    addConfigActions(router);
    addAccountActions(router, sessionPolicy);
    addCatalogueActions(router, sessionPolicy);
    addSecurityActions(router, sessionPolicy);

    HttpFront front(router, settings->gatewayWrap);
    const quint16 port = front.listen(settings->listenAddress, settings->port, certificate, key);
    if (port == 0)
        return fail(exitFailure, QStringLiteral("cannot listen on %1:%2")
                                     .arg(settings->listenAddress.toString())
                                     .arg(settings->port));
    QuitOnSignals quitOnSignals;

    QUrl base;
    base.setScheme(QStringLiteral("https"));
    base.setHost(settings->listenAddress.toString());
    base.setPort(port);
    std::printf("listening on %s\n", qPrintable(base.toString()));
    std::fflush(stdout);
    return app.exec();
}
