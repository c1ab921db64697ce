#include "server/actions/live_actions.h"

#include "core/clock.h"
#include "server/action_answers.h"
#include "server/action_router.h"
#include "server/actions/course_catalogue.h"
#include "server/database.h"
#include "server/media/media_link_signer.h"
#include "server/session_guard.h"

namespace {

// The account's live session with liveId, exactly as its sign-in answer lists it, so that
// a session of a course it does not hold or of another class stays out of reach.
std::optional<Json> listedLiveSession(Database &database, const AccountRow &account,
                                      const QString &liveId, qint64 nowMs)
{
    const Json sessions = CourseCatalogue(database, nowMs).liveSessionsFor(account);
    for (auto session = sessions.begin(); session != sessions.end(); ++session) {
        if (textOf(*session, "id") == liveId)
            return *session;
    }
    return std::nullopt;
}

QString mediaFolderOf(Database &database, const QString &liveId)
{
    QSqlQuery query = database.run(
        QStringLiteral("SELECT media_folder FROM live_sessions WHERE live_id = ?"), {liveId});
    return query.next() ? query.value(0).toString() : QString();
}

Json authoriseLive(const Json &envelope, Database &database, const SessionPolicy &policy,
                   const MediaLinkSigner &signer)
{
    const SessionCheck check = checkSessionForPhone(envelope, database, policy);
    if (!check.account)
        return check.failure;
    const QString liveId = textOf(envelope, "liveId").trimmed();
    const std::optional<Json> session =
        liveId.isEmpty() ? std::nullopt
                         : listedLiveSession(database, *check.account, liveId, policy.clock.nowMs());
    if (!session)
        return failureAnswer("LIVE_NOT_FOUND", QStringLiteral("直播不存在或当前账号无权观看"));
    if (textOf(*session, "status") != QStringLiteral("live"))
        return failureAnswer("LIVE_OFFLINE", QStringLiteral("直播尚未开始或已经结束"));

    // A session on air without a configured stream answers a source without an address.
    const QString folder = mediaFolderOf(database, liveId);
    Json source = Json::object();
    if (!folder.isEmpty())
        source["liveUrl"] = toStdString(signer.signedUrl(folder, QStringLiteral("index.m3u8")));
    return successAnswer({{"source", std::move(source)}});
}

} // namespace

void addLiveActions(ActionRouter &router, const SessionPolicy &policy,
                    const MediaLinkSigner &signer)
{
    router.add(QStringLiteral("authLivePlayback"),
               [&policy, &signer](const Json &envelope, Database &database) {
                   return authoriseLive(envelope, database, policy, signer);
               });
}
