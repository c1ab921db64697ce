#include "server/live/live_actions.h"

#include "server/catalogue/course_catalogue.h"
#include "server/live/live_session_store.h"
#include "server/media/media_link_signer.h"
#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

namespace {

// The account's live session with liveId, exactly as its sign-in answer lists it, so that
// a session of a course it does not hold or of another class stays out of reach.
std::optional<Json> listedLiveSession(const ActionRequest &request, const QString &liveId)
{
    const Json sessions =
        CourseCatalogue(request.database, request.nowMs).liveSessionsFor(*request.account);
    for (auto session = sessions.begin(); session != sessions.end(); ++session) {
        if (textOf(*session, "id") == liveId)
            return *session;
    }
    return std::nullopt;
}

ActionReply authoriseLive(const ActionRequest &request, const MediaLinkSigner &signer)
{
    const QString liveId = textOf(request.envelope, "liveId").trimmed();
    const std::optional<Json> session =
        liveId.isEmpty() ? std::nullopt : listedLiveSession(request, liveId);
    if (!session)
        return failureAnswer("LIVE_NOT_FOUND", QStringLiteral("直播不存在或当前账号无权观看"));
    if (textOf(*session, "status") != QStringLiteral("live"))
        return failureAnswer("LIVE_OFFLINE", QStringLiteral("直播尚未开始或已经结束"));

    // A session on air without a configured stream answers a source without an address.
    const QString folder = LiveSessionStore(request.database).mediaFolderOf(liveId);
    Json source = Json::object();
    if (!folder.isEmpty())
        source["liveUrl"] = toStdString(signer.signedUrl(folder, QStringLiteral("index.m3u8")));
    return successAnswer({{"source", std::move(source)}});
}

} // namespace

void addLiveActions(ActionRouter &router, const MediaLinkSigner &signer)
{
    router.add(QStringLiteral("authLivePlayback"), SessionRule::PhoneChecked,
               [&signer](const ActionRequest &request) { return authoriseLive(request, signer); });
}

} // namespace server
