/*
 * Turns the command line into a ServerSettings, or into a text saying why it was refused. The
 * options are declared first and handed to the parser together; then the values are read in turn,
 * and the first bad one ends the function with nullopt. Defaults come from two places: the parser
 * holds those of --port and --listen, while the other settings keep their member initialisers
 * unless an option replaces them. Paths are taken as text and no file is opened here.
 */
#include "server/server_settings.h"

#include <QCommandLineParser>

namespace server {

// error must point to a string, as a refusal writes to it without a null check. A returned value
// has passed the checks below, except with --list-demo-media, which returns before most of them.
std::optional<ServerSettings> ServerSettings::fromArguments(const QStringList &arguments,
                                                             QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference backend of the student client."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The last argument, a value name, is what makes an option take a value; those declared
    // without one, such as --gateway-wrap, are plain flags read with isSet().
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("sqlite:PATH (or PATH): an SQLite file, created if new; or "
                       "postgresql://[USER@]HOST[:PORT]/NAME[?passfile=FILE&...]: a PostgreSQL "
                       "database that several instances share. Migrated at start."),
        QStringLiteral("DATABASE"));
    // With the default held by the parser, value(port) yields "0" when the option is absent, so
    // the number check below needs no isSet() guard.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 for any free port."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to bind."),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("Server certificate (PEM)."), QStringLiteral("PEM"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Private key (PEM)."),
                                 QStringLiteral("PEM"));
    const QCommandLineOption gatewayWrap(QStringLiteral("gateway-wrap"),
                                         QStringLiteral("Wrap every answer as {\"body\": text}."));
    const QCommandLineOption setConfig(
        QStringLiteral("set-config"),
        QStringLiteral("Store an app configuration value before serving (repeatable); "
                       "an empty VALUE removes it."),
        QStringLiteral("KEY=VALUE"));
    // The default in this help text is only prose: the value that applies is the initialiser of
    // sessionTtlSeconds, 604800, so both have to change together. The link lifetimes work the same
    // way.
    const QCommandLineOption sessionTtl(QStringLiteral("session-ttl"),
                                        QStringLiteral("Lifetime of a sign-in session in seconds "
                                                       "(default 7 days)."),
                                        QStringLiteral("SECONDS"));
    const QCommandLineOption seedDemo(
        QStringLiteral("seed-demo"),
        QStringLiteral("Fill a database without accounts with the demo accounts and courses "
                       "(see server/DEMO_ACCOUNTS.md)."));
    const QCommandLineOption mediaDir(QStringLiteral("media-dir"),
                                      QStringLiteral("Folder of the lesson media made by "
                                                     "scripts/make-media."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption mediaSecretFile(
        QStringLiteral("media-secret-file"),
        QStringLiteral("File holding the secret that signs media, material and capture links "
                       "(at least 16 bytes); default: a random secret per start. Required with a "
                       "PostgreSQL database: every instance must read the same file."),
        QStringLiteral("PATH"));
    const QCommandLineOption mediaLinkTtl(QStringLiteral("media-link-ttl"),
                                          QStringLiteral("Lifetime of a signed media link in "
                                                         "seconds (default 2 hours)."),
                                          QStringLiteral("SECONDS"));
    const QCommandLineOption materialLinkTtl(QStringLiteral("material-link-ttl"),
                                             QStringLiteral("Lifetime of a signed material link in "
                                                            "seconds (default 5 minutes)."),
                                             QStringLiteral("SECONDS"));
    const QCommandLineOption captureLinkTtl(QStringLiteral("capture-link-ttl"),
                                            QStringLiteral("Lifetime of a signed link to a rendered "
                                                           "capture in seconds (default 5 minutes)."),
                                            QStringLiteral("SECONDS"));
    const QCommandLineOption moderationWords(
        QStringLiteral("moderation-words"),
        QStringLiteral("File of the words that hold a danmaku for moderation, one per line "
                       "(default: a built-in demo list)."),
        QStringLiteral("PATH"));
    const QCommandLineOption enableTestActions(
        QStringLiteral("enable-test-actions"),
        QStringLiteral("Accept setMediaFault, setCaptureFault and advanceServerClock, which "
                       "break a lesson's media and captures and move the clock on purpose."));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once (default 1024); past it a new one replaces an "
                       "idle one or waits its turn."),
        QStringLiteral("N"));
    const QCommandLineOption requestTimeLimit(
        QStringLiteral("request-time-limit"),
        QStringLiteral("Seconds a connection has for its TLS handshake and whole request, and "
                       "each later request from its first byte (default 15)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption idleTimeLimit(
        QStringLiteral("idle-time-limit"),
        QStringLiteral("Seconds a connection may stay idle between requests (default 30)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption publicUrl(
        QStringLiteral("public-url"),
        QStringLiteral("Address clients reach the server at, for the links it signs, when it "
                       "runs behind a balancer (default: https://ADDR:N of --listen and --port)."),
        QStringLiteral("URL"));
    const QCommandLineOption proxyProtocolFrom(
        QStringLiteral("proxy-protocol-from"),
        QStringLiteral("Address of a TCP balancer in front (HAProxy with send-proxy): its "
                       "connections start with a PROXY header naming the client. Repeatable."),
        QStringLiteral("ADDR"));
    const QCommandLineOption listDemoMedia(
        QStringLiteral("list-demo-media"),
        QStringLiteral("Print the demo lessons that have media, for scripts/make-media, and exit."));
    // An option left out of this list would be unknown to the parser, and parse() would refuse a
    // command line that uses it.
    parser.addOptions({database, port, listen, cert, key, gatewayWrap, setConfig, sessionTtl,
                       seedDemo, mediaDir, mediaSecretFile, mediaLinkTtl, materialLinkTtl,
                       captureLinkTtl, moderationWords, enableTestActions, listDemoMedia,
                       maxConnections, requestTimeLimit, idleTimeLimit, publicUrl,
                       proxyProtocolFrom});

    // parse() reports a bad command line to the caller, where process() would end the program
    // itself. In return, --help and --version have to be acted on by hand just below.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // showHelp() and showVersion() end the process. They come before the checks for required
    // options, so --help works alone.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    ServerSettings settings;
    settings.listDemoMedia = parser.isSet(listDemoMedia);
    // Returning here lets --list-demo-media run without a database or certificate. The values of
    // other options are not checked, and their settings keep the defaults.
    if (settings.listDemoMedia)
        return settings;
    settings.certificatePath = parser.value(cert);
    settings.keyPath = parser.value(key);
    settings.gatewayWrap = parser.isSet(gatewayWrap);
    settings.seedDemo = parser.isSet(seedDemo);
    // An empty path counts as missing, so --cert= is refused here. For --database only presence is
    // tested; an empty value is refused by DatabaseLocation::parse.
    if (!parser.isSet(database) || settings.certificatePath.isEmpty() || settings.keyPath.isEmpty()) {
        *error = QStringLiteral("--database, --cert and --key are required");
        return std::nullopt;
    }
    const std::optional<DatabaseLocation> location = DatabaseLocation::parse(parser.value(database), error);
    if (!location)
        return std::nullopt;
    settings.database = *location;

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The range is checked on the wider type before narrowing: 70000 cast straight to quint16
    // would become 4464. Text such as -1 or abc already fails in toUInt().
    if (!portOk || portNumber > 65535) {
        *error = QStringLiteral("--port takes a number from 0 to 65535");
        return std::nullopt;
    }
    settings.port = quint16(portNumber);

    // setAddress() parses a literal IPv4 or IPv6 address and looks up no names, so localhost is
    // refused.
    if (!settings.listenAddress.setAddress(parser.value(listen))) {
        *error = QStringLiteral("--listen takes an IP address");
        return std::nullopt;
    }
    // values() gives one entry per use of the option and an empty list without it, so balancers
    // then stays empty. One bad address refuses the whole command line.
    for (const QString &address : parser.values(proxyProtocolFrom)) {
        QHostAddress balancer;
        if (!balancer.setAddress(address)) {
            *error = QStringLiteral("--proxy-protocol-from takes an IP address");
            return std::nullopt;
        }
        settings.balancers.append(balancer);
    }

    // Every lifetime reads alike.
    const std::pair<const QCommandLineOption *, qint64 *> lifetimes[] = {
        {&sessionTtl, &settings.sessionTtlSeconds},
        {&mediaLinkTtl, &settings.mediaLinkTtlSeconds},
        {&materialLinkTtl, &settings.materialLinkTtlSeconds},
        {&captureLinkTtl, &settings.captureLinkTtlSeconds}};
    // Each pair ties an option to the field it fills, so another lifetime needs just one more
    // entry here. Absent options are skipped, which keeps the field's default.
    for (const auto &[option, seconds] : lifetimes) {
        if (!parser.isSet(*option))
            continue;
        bool ttlOk = false;
        *seconds = parser.value(*option).toLongLong(&ttlOk);
        // A failed conversion leaves 0 in the field, but the settings are then dropped with the
        // return. 0 and negative numbers are refused too, so a lifetime is at least one second.
        if (!ttlOk || *seconds < 1) {
            *error = QStringLiteral("--%1 takes a number of seconds from 1")
                         .arg(option->names().constFirst());
            return std::nullopt;
        }
    }
    if (parser.isSet(publicUrl)) {
        settings.publicUrl = QUrl(parser.value(publicUrl), QUrl::StrictMode);
        // A trailing slash is already a path: a URL ending in HOST/ has the path "/" and is
        // refused, while one ending in HOST or HOST:8443 passes. The scheme can be compared in
        // lower case because QUrl normalises it.
        if (!settings.publicUrl.isValid() || settings.publicUrl.scheme() != u"https"
            || settings.publicUrl.host().isEmpty() || !settings.publicUrl.path(QUrl::FullyEncoded).isEmpty()
            || settings.publicUrl.hasQuery() || settings.publicUrl.hasFragment()) {
            *error = QStringLiteral("--public-url takes https://HOST[:PORT]");
            return std::nullopt;
        }
    }
    settings.mediaDir = parser.value(mediaDir);
    settings.mediaSecretFile = parser.value(mediaSecretFile);
    // This needs database and mediaSecretFile to be filled in already. With SQLite an empty path
    // passes and stays empty.
    if (settings.database.isShared() && settings.mediaSecretFile.isEmpty()) {
        *error = QStringLiteral("a PostgreSQL database needs --media-secret-file, the same file "
                                "for every instance");
        return std::nullopt;
    }
    settings.moderationWordsFile = parser.value(moderationWords);
    settings.enableTestActions = parser.isSet(enableTestActions);

    // Whole numbers from 1, when given.
    int timeLimitSeconds = settings.httpLimits.requestTimeLimitMs / 1000;
    // The limits are stored in milliseconds but given in seconds. Starting from the present values
    // means that an absent option converts back to its default, as long as that is a whole number
    // of seconds.
    int idleLimitSeconds = settings.httpLimits.idleTimeLimitMs / 1000;
    const std::pair<const QCommandLineOption *, int *> counts[] = {
        {&maxConnections, &settings.httpLimits.maxConnections},
        {&requestTimeLimit, &timeLimitSeconds},
        {&idleTimeLimit, &idleLimitSeconds}};
    for (const auto &[option, value] : counts) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *value = parser.value(*option).toInt(&ok);
        // The upper bound also keeps the conversion below in range: 100000 seconds become
        // 100000000 ms, which fits a 32-bit int.
        if (!ok || *value < 1 || *value > 100'000) {
            *error = QStringLiteral("--%1 takes a number from 1 to 100000")
                         .arg(option->names().constFirst());
            return std::nullopt;
        }
    }
    settings.httpLimits.requestTimeLimitMs = timeLimitSeconds * 1000;
    settings.httpLimits.idleTimeLimitMs = idleLimitSeconds * 1000;

    for (const QString &change : parser.values(setConfig)) {
        const qsizetype equals = change.indexOf(u'=');
        // The first = splits the pair, so a=b=c gives key a and value b=c, and a= gives an empty
        // value. Without any = the index is -1, with a leading one it is 0, and both are refused
        // because there would be no key.
        if (equals <= 0) {
            *error = QStringLiteral("--set-config takes KEY=VALUE");
            return std::nullopt;
        }
        settings.configChanges.append({change.left(equals), change.mid(equals + 1)});
    }
    return settings;
}

} // namespace server
