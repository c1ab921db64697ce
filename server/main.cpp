/*
 * Starts the HTTPS server process: it reads the arguments, prepares the database, connects actions
 * and HTTP fronts, opens the port and enters the Qt event loop. The parts are locals of main, and
 * actions and fronts keep references to signers and the database, so each part is declared before
 * its users and destroyed after them. An action hands out a signed link, and the front built with
 * the same signer later opens it. Link addresses depend on the port, so the signers get their base
 * address only once the listener is up.
 */
#include "core/app_version.h"
#include "core/clock.h"
#include "server/accounts/account_actions.h"
#include "server/accounts/password_verifier.h"
#include "server/accounts/session_store.h"
#include "server/captures/capture_actions.h"
#include "server/captures/capture_faults.h"
#include "server/captures/capture_front.h"
#include "server/captures/capture_renderer.h"
#include "server/captures/capture_test_actions.h"
#include "server/catalogue/catalogue_actions.h"
#include "server/config/app_config_store.h"
#include "server/config/config_actions.h"
#include "server/demo/demo_data.h"
#include "server/http/http_listener.h"
#include "server/http/http_routes.h"
#include "server/interactions/interaction_actions.h"
#include "server/interactions/post_moderation.h"
#include "server/interactions/snapshot_actions.h"
#include "server/live/live_actions.h"
#include "server/materials/material_actions.h"
#include "server/materials/material_front.h"
#include "server/media/media_faults.h"
#include "server/media/lesson_covers.h"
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
#include "server/storage/public_id.h"
#include "server/storage/schema_migrations.h"
#include "server/testing/clock_test_actions.h"
#include "server/testing/shifted_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>
#include <cstdio>

using namespace server;

namespace {

// Status 1 stands for a database, certificate, key or port that failed; status 2 for refused
// arguments, a secret that is too short, an unreadable word list or a refused configuration
// change.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Hands the code back after printing, so that main can stop with a single return statement
// wherever startup fails.
int fail(int exitCode, const QString &reason)
{
    std::fprintf(stderr, "veltrano-server: %s\n", qPrintable(reason));
    return exitCode;
}

// An unreadable file and an empty one both give empty bytes. Callers notice by what they make of
// them: a secret that is too short, a null certificate or a null key.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSslKey has to be told the algorithm, so the PEM is tried as RSA first and then as an elliptic
// curve key. The result is null when neither fits, which main checks.
QSslKey readPrivateKey(const QString &path)
{
    const QByteArray pem = readFile(path);
    const QSslKey rsa(pem, QSsl::Rsa);
    return rsa.isNull() ? QSslKey(pem, QSsl::Ec) : rsa;
}

// The media link secret: the file's bytes (blanks around them dropped), or a random one.
std::optional<QByteArray> mediaSecret(const ServerSettings &settings)
{
    // A random secret lasts for this run only: links signed before a restart no longer open, and
    // instances that must open each other's links need a common secret file.
    if (settings.mediaSecretFile.isEmpty())
        return MediaLinkSigner::randomSecret();
    constexpr qsizetype minSecretBytes = 16;
    // The length counts after trimming: 16 characters and a newline pass, while 15 and a newline
    // are refused although the file is 16 bytes long.
    const QByteArray secret = readFile(settings.mediaSecretFile).trimmed();
    return secret.size() >= minSecretBytes ? std::optional<QByteArray>(secret) : std::nullopt;
}

// TLS for the server side: our certificate and key, no client certificates asked for.
QSslConfiguration serverTls(const QSslCertificate &certificate, const QSslKey &key)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::SecureProtocols);
    // Left at its default, a server socket would request a certificate from the client during the
    // handshake.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// Prints one tab-separated line per entry: lesson id, length, subtitle file or "-", title. The
// length is cut to whole seconds, so 90500 ms prints as 90. The title is written as UTF-8 whatever
// the locale.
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
    // Must exist before arguments() is called below; the event loop entered at the end of main
    // belongs to it too.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrano-server"));
    // The backend is released together with the client and carries its version.
    QCoreApplication::setApplicationVersion(currentVersion);

    QString error;
    const std::optional<ServerSettings> settings =
        ServerSettings::fromArguments(QCoreApplication::arguments(), &error);
    if (!settings)
        return fail(exitUsage, error + QStringLiteral(" (see --help)"));
    // Answered before the secret, the word list or the database is opened, as this run only prints
    // and ends.
    if (settings->listDemoMedia) {
        printDemoMediaPlan();
        return 0;
    }
    const std::optional<QByteArray> secret = mediaSecret(*settings);
    if (!secret)
        return fail(exitUsage, QStringLiteral("--media-secret-file must name a file of at least "
                                              "16 bytes"));

    // Without a file the built-in words apply. A file that cannot be read stops the start instead
    // of falling back to them, so a mistyped path does not go unnoticed.
    const std::optional<QStringList> heldWords = settings->moderationWordsFile.isEmpty()
        ? PostModeration::defaultWords()
        : PostModeration::wordsFromFile(settings->moderationWordsFile);
    if (!heldWords)
        return fail(exitUsage, QStringLiteral("cannot read --moderation-words %1")
                                   .arg(settings->moderationWordsFile));

    Database database;
    const QString databaseName = settings->database.describe();
    if (!database.open(settings->database))
        return fail(exitFailure, QStringLiteral("database %1: %2").arg(databaseName, database.errorText()));
    // Instances that start at once take turns: the first migrates and seeds, the others
    // find it done.
    bool migrated = false;
    // Starts as true because a run without configuration changes never assigns it; migrated starts
    // as false and turns true only when migrate() succeeds.
    bool configured = true;
    try {
        database.underStartupLock([&] {
            migrated = database.migrate(schemaMigrations());
            // Only this lambda is left here, and main reports the failure after the lock call.
            // Settings and demo data must not be written to tables whose migration failed.
            if (!migrated)
                return;
            AppConfigStore config(database);
            // The && stops calling set() after the first refusal, so error keeps the reason for
            // that one and no later change overwrites it.
            for (const auto &[key, value] : settings->configChanges)
                configured = configured && config.set(key, value, &error);
            if (configured && settings->seedDemo)
                seedDemoData(database, Clock::system().nowMs());
        });
    } catch (const DatabaseError &storeError) {
        return fail(exitFailure, QString::fromUtf8(storeError.what()));
    }
    // Tested before configured, which still holds its initial true when the migration failed.
    if (!migrated)
        return fail(exitFailure, QStringLiteral("database %1: %2").arg(databaseName, database.errorText()));
    if (!configured)
        return fail(exitUsage, error);

    const QSslCertificate certificate(readFile(settings->certificatePath));
    const QSslKey key = readPrivateKey(settings->keyPath);
    // Bytes that do not parse give null objects, so a missing file and a malformed one end in the
    // same message.
    if (certificate.isNull() || key.isNull())
        return fail(exitFailure, QStringLiteral("cannot read the certificate or key"));

    // One clock for every rule; only the test action advanceServerClock moves it.
    ShiftedClock clock;
    const SessionPolicy sessionPolicy{clock, settings->sessionTtlSeconds};
    ActionRouter router(database, sessionPolicy);
    addConfigActions(router);
    PasswordVerifier passwordVerifier;
    MediaLinkSigner mediaLinks(*secret, clock, settings->mediaLinkTtlSeconds);
    // Lesson media links use the secret itself; covers, materials and captures each use one
    // derived under a label of their own, so that a link signed for one kind does not pass as
    // another.
    MediaLinkSigner coverLinks(MediaLinkSigner::derivedSecret(*secret, "cover links"), clock,
                               settings->mediaLinkTtlSeconds, QStringLiteral("covers"));
    const MediaLibrary mediaLibrary(settings->mediaDir);
    const LessonCovers lessonCovers(coverLinks, mediaLibrary);
    addAccountActions(router, {sessionPolicy, passwordVerifier, lessonCovers});
    addCatalogueActions(router, lessonCovers);
    addSecurityActions(router);
    addProgressActions(router);
    addPlaybackActions(router, mediaLinks);
    addLiveActions(router, mediaLinks);
    // Handout links have a lifetime setting of their own. The last argument is the same word that
    // MaterialFront registers as its route, so the two must change together.
    MediaLinkSigner materialLinks(MediaLinkSigner::derivedSecret(*secret, "material links"),
                                  clock, settings->materialLinkTtlSeconds,
                                  QStringLiteral("materials"));
    addMaterialActions(router, materialLinks);
    const PostModeration moderation(*heldWords);
    addInteractionActions(router, moderation);
    addSnapshotActions(router);
    MediaLinkSigner captureLinks(MediaLinkSigner::derivedSecret(*secret, "capture links"),
                                 clock, settings->captureLinkTtlSeconds,
                                 QStringLiteral("captures"));
    CaptureFaults captureFaults;
    // Names this run in the capture jobs it claims.
    CaptureRenderer captureRenderer(database, mediaLibrary, captureFaults, clock, newPublicId("run"));
    addCaptureActions(router, {captureRenderer, captureFaults, captureLinks});
    MediaFaults mediaFaults;
    // The fault objects exist in every run because the fronts and the capture renderer take them.
    // Without this switch the actions registered here, moving the clock included, are not added to
    // the router.
    if (settings->enableTestActions) {
        addMediaTestActions(router, mediaFaults);
        addCaptureTestActions(router, captureFaults, captureRenderer);
        addClockTestActions(router, clock);
    }

    // Each front must get the signer that its actions sign with; with another one it would refuse
    // their links. Lesson media and covers share the class MediaFront and differ in the signer and
    // in what the front opens.
    HttpRoutes routes;
    EnvelopeFront envelopeFront(router, settings->gatewayWrap);
    envelopeFront.addRoutes(routes);
    MediaFront mediaFront(mediaLinks, mediaLibrary, mediaFaults, MediaFront::Opens::LessonMedia);
    mediaFront.addRoutes(routes);
    MediaFront coverFront(coverLinks, mediaLibrary, mediaFaults, MediaFront::Opens::Cover);
    coverFront.addRoutes(routes);
    MaterialFront materialFront(materialLinks, database);
    materialFront.addRoutes(routes);
    CaptureFront captureFront(captureLinks, database);
    captureFront.addRoutes(routes);
    HttpListener listener(routes, settings->httpLimits, serverTls(certificate, key),
                          settings->balancers);
    if (!listener.listen(settings->listenAddress, settings->port))
        return fail(exitFailure, QStringLiteral("cannot listen on %1:%2")
                                     .arg(settings->listenAddress.toString())
                                     .arg(settings->port));
    // Read back from the listener rather than from the settings, because a configured port of 0
    // lets the system choose one.
    const quint16 port = listener.serverPort();
    QuitOnSignals quitOnSignals;

    QUrl base;
    base.setScheme(QStringLiteral("https"));
    base.setHost(settings->listenAddress.toString());
    base.setPort(port);
    // A configured public address wins for links, since clients may reach the server under another
    // name than the one it listens on. The line printed below still shows the local address.
    const QUrl linkBase = settings->publicUrl.isEmpty() ? base : settings->publicUrl;
    // All four signers need the address before the event loop runs, so that the first link handed
    // out is already complete.
    mediaLinks.setBaseUrl(linkBase);
    coverLinks.setBaseUrl(linkBase);
    materialLinks.setBaseUrl(linkBase);
    captureLinks.setBaseUrl(linkBase);
    // Jobs left pending by the last run, or by an instance that died, render now.
    captureRenderer.start();
    std::printf("listening on %s\n", qPrintable(base.toString()));
    // Output to a pipe or file is buffered in blocks, so without the flush a process waiting for
    // this line to learn the port could wait as long as the server runs.
    std::fflush(stdout);
    return app.exec();
}
