/*
 * Lets a client push the server's clock forward through a routed action. The handler keeps only a
 * reference to the clock, so the clock must outlive the router.
 */
#include "server/testing/clock_test_actions.h"

#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"
#include "server/testing/shifted_clock.h"

namespace server {

void addClockTestActions(ActionRouter &router, ShiftedClock &clock)
{
    router.add(QStringLiteral("advanceServerClock"), SessionRule::None,
               [&clock](const ActionRequest &request) -> ActionReply {
                   const auto ms = request.envelope.find("ms");
                   // A missing, fractional or textual ms is refused, as are zero and negatives.
                   if (ms == request.envelope.end() || !ms->is_number_integer() || ms->get<qint64>() <= 0)
                       return failureAnswer("INVALID_ARGUMENT", QStringLiteral("时间设置无效"));
                   clock.advance(ms->get<qint64>());
                   return successAnswer();
               });
}

} // namespace server
