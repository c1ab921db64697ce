#include "core/app_version.h"
#include "core/clock.h"
#include "server/accounts/account_actions.h"
#include "server/accounts/session_store.h"
#include "server/catalogue/catalogue_actions.h"
#include "server/config/app_config_store.h"
#include "server/config/config_actions.h"
#include "server/demo/demo_data.h"
#include "server/live/live_actions.h"
#include "server/materials/material_actions.h"
#include "server/materials/material_front.h"
#include "server/media/media_faults.h"
#include "server/media/media_front.h"
#include "server/media/media_library.h"
#include "server/media/media_link_signer.h"
#include "server/media/media_test_actions.h"
#include "server/playback/playback_actions.h"
#include "server/progress/progress_actions.h"
#include "server/quit_on_signals.h"
#include "server/routing/action_router.h"
#include "server/routing/envelope_front.h"
#include "server/security/security_actions.h"
#include "server/server_settings.h"
#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <cstdio>

using namespace server;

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

// The media link secret: the file's bytes (blanks around them dropped), or a random one.
std::optional<QByteArray> mediaSecret(const ServerSettings &settings)
{
    if (settings.mediaSecretFile.isEmpty())
        return MediaLinkSigner::randomSecret();
    constexpr qsizetype minSecretBytes = 16;
    const QByteArray secret = readFile(settings.mediaSecretFile).trimmed();
    return secret.size() >= minSecretBytes ? std::optional<QByteArray>(secret) : std::nullopt;
}

void printDemoMediaPlan()
{
    for (const DemoMedia &media : demoMediaPlan()) {
        std::printf("%s\t%lld\t%s\t%s\n", qPrintable(media.lessonId),
                    static_cast<long long>(media.durationMs / 1000),
                    media.subtitleFile.isEmpty() ? "-" : qPrintable(media.subtitleFile),
                    media.title.toUtf8().constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrano-server"));
    // The backend is released together with the client and carries its version.
    QCoreApplication::setApplicationVersion(currentVersion);

    QString error;
    const std::optional<ServerSettings> settings =
        ServerSettings::fromArguments(QCoreApplication::arguments(), &error);
    if (!settings)
        return fail(exitUsage, error + QStringLiteral(" (see --help)"));
    if (settings->listDemoMedia) {
        printDemoMediaPlan();
        return 0;
    }
    const std::optional<QByteArray> secret = mediaSecret(*settings);
    if (!secret)
        return fail(exitUsage, QStringLiteral("--media-secret-file must name a file of at least "
                                              "16 bytes"));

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
    ActionRouter router(database, sessionPolicy);
    addConfigActions(router);
    addAccountActions(router, sessionPolicy);
    addCatalogueActions(router);
    addSecurityActions(router);
    addProgressActions(router);
    MediaLinkSigner mediaLinks(*secret, Clock::system(), settings->mediaLinkTtlSeconds);
    addPlaybackActions(router, mediaLinks);
    addLiveActions(router, mediaLinks);
    MediaLinkSigner materialLinks(MediaLinkSigner::derivedSecret(*secret, "material links"),
                                  Clock::system(), settings->materialLinkTtlSeconds,
                                  QStringLiteral("materials"));
    addMaterialActions(router, materialLinks);
    MediaFaults mediaFaults;
    if (settings->enableTestActions)
        addMediaTestActions(router, mediaFaults);

    EnvelopeFront front(router, settings->gatewayWrap);
    const MediaLibrary mediaLibrary(settings->mediaDir);
    MediaFront mediaFront(mediaLinks, mediaLibrary, mediaFaults);
    mediaFront.addRoutes(front.server());
    MaterialFront materialFront(materialLinks, database);
    materialFront.addRoutes(front.server());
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
    mediaLinks.setBaseUrl(base);
    materialLinks.setBaseUrl(base);
    std::printf("listening on %s\n", qPrintable(base.toString()));
    std::fflush(stdout);
    return app.exec();
}
