// The server's action dispatch on any request body: the body is parsed as the envelope
// front parses it and dispatched to the handlers of every domain over a seeded in-memory
// database. The text "$SESSION" in the body stands for a live session's token, so that
// the handlers behind a session rule are reached too. Every account's password is
// "fuzz-password" at one PBKDF2 iteration, and unknown phones are checked at that cost too,
// so that sign-ins cost microseconds instead of the deployed work factor. Whatever comes, the answer is an
// object with a success flag; INTERNAL_ERROR (a handler that threw) counts as a finding.
#include "fuzz_input.h"

#include "core/clock.h"
#include "server/accounts/account_actions.h"
#include "server/accounts/password_hash.h"
#include "server/accounts/password_verifier.h"
#include "server/accounts/session_store.h"
#include "server/catalogue/catalogue_actions.h"
#include "server/config/config_actions.h"
#include "server/demo/demo_data.h"
#include "server/interactions/post_moderation.h"
#include "server/interactions/interaction_actions.h"
#include "server/interactions/snapshot_actions.h"
#include "server/live/live_actions.h"
#include "server/materials/material_actions.h"
#include "server/media/lesson_covers.h"
#include "server/media/media_library.h"
#include "server/media/media_link_signer.h"
#include "server/playback/playback_actions.h"
#include "server/progress/progress_actions.h"
#include "server/routing/action_router.h"
#include "server/security/security_actions.h"
#include "server/storage/database.h"
#include "server/storage/schema_migrations.h"
#include "server/testing/shifted_clock.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>

using namespace server;

namespace {

// The server as main.cpp composes it, without the listener, the media fronts and the
// capture renderer (which runs external tools).
struct Server
{
    ShiftedClock clock;
    Database database;
    SessionPolicy sessionPolicy{clock, 3600};
    ActionRouter router{database, sessionPolicy};
    // The deployed threads and queue, a decoy of one iteration.
    PasswordVerifier passwordVerifier{2, 32, 1};
    MediaLinkSigner mediaLinks{QByteArray(32, 'm'), clock, 3600};
    MediaLinkSigner materialLinks{QByteArray(32, 'l'), clock, 3600, QStringLiteral("materials")};
    MediaLibrary mediaLibrary{QString()}; // no media: every cover link is empty
    LessonCovers lessonCovers{mediaLinks, mediaLibrary};
    PostModeration moderation;
    QByteArray sessionToken;

    Server()
    {
        if (!database.open(QStringLiteral(":memory:")) || !database.migrate(schemaMigrations()))
            qFatal("cannot open the database: %s", qPrintable(database.errorText()));
        seedDemoData(database, clock.nowMs());
        addConfigActions(router);
        addAccountActions(router, {sessionPolicy, passwordVerifier, lessonCovers});
        addCatalogueActions(router, lessonCovers);
        addSecurityActions(router);
        addProgressActions(router);
        addPlaybackActions(router, mediaLinks);
        addLiveActions(router, mediaLinks);
        addMaterialActions(router, materialLinks);
        addInteractionActions(router, moderation);
        addSnapshotActions(router);
        const PasswordHash cheap = PasswordHash::derive(QStringLiteral("fuzz-password"), 1);
        database.run(QStringLiteral("UPDATE accounts SET password_hash = ?, password_salt = ?,"
                                    " password_iterations = ?"),
                     {cheap.hash(), cheap.salt(), cheap.iterations()});
    }

    // A live session of the first account left; a new one when an input signed it out or
    // deleted its account. Empty when every account is deleted.
    QByteArray liveToken()
    {
        SessionStore sessions(database, sessionPolicy);
        if (!sessionToken.isEmpty() && sessions.find(QString::fromUtf8(sessionToken)))
            return sessionToken;
        QSqlQuery first = database.run(QStringLiteral("SELECT id FROM accounts ORDER BY id LIMIT 1"));
        sessionToken = first.next() ? sessions.open(first.value(0).toLongLong(),
                                                    QStringLiteral("DV0000000000000001"))
                                          .toUtf8()
                                    : QByteArray();
        return sessionToken;
    }
};

Server &composedServer()
{
    static int argc = 1;
    static char name[] = "fuzz_server_dispatch";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Server instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Server &state = composedServer();
    QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    body.replace("$SESSION", state.liveToken());
    const std::optional<Json> envelope = parseJson(body);
    if (!envelope || !envelope->is_object())
        return 0; // the envelope front answers these itself, before any dispatch
    QFuture<ActionReply> reply = state.router.dispatch(*envelope);
    // Deferred answers (password checks) finish on the event loop.
    while (!reply.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const ActionReply answer = reply.result();
    if (answer.lost)
        return 0;
    if (!answer.answer.is_object() || !answer.answer.contains("success"))
        qFatal("an answer without a success flag");
    if (textOf(answer.answer, "code") == QLatin1String("INTERNAL_ERROR"))
        qFatal("a handler failed: %s", body.left(200).constData());
    return 0;
}
