#include "server/security/security_actions.h"

#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/security/security_event_store.h"
#include "server/security/security_report.h"

namespace server {

namespace {

// Sixty unverified reports in any ten minutes.
constexpr ReportBudget unverifiedReports{60, 10 * 60'000};

ActionReply reportEvent(const ActionRequest &request)
{
    const std::optional<SecurityReport> report = SecurityReport::read(request.envelope);
    if (!report)
        return failureAnswer("INVALID_ARGUMENT", QStringLiteral("安全事件无效"));
    // Reports also come when the session has lapsed; then the phone the client sent is all
    // there is. Such a report is stored unverified, only for a type the client tells
    // apart and a phone that is one, and only so many of them at a time.
    const bool verified = request.account != nullptr;
    if (!verified && (!report->hasKnownType() || !report->hasPlausiblePhone()))
        return failureAnswer("INVALID_ARGUMENT", QStringLiteral("安全事件无效"));
    if (!SecurityEventStore(request.database)
             .add({verified ? request.account->phone : report->phone, report->type,
                   report->deviceId, report->platform, request.nowMs, verified},
                  unverifiedReports))
        return {failureAnswer("RATE_LIMITED", QStringLiteral("安全事件上报过于频繁，请稍后再试")), 429};
    return successAnswer();
}

} // namespace

void addSecurityActions(ActionRouter &router)
{
    router.add(QStringLiteral("reportSecurityEvent"), SessionRule::Optional, reportEvent);
}

} // namespace server
