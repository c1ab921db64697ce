#pragma once

namespace server {

class ActionRouter;
class ShiftedClock;

// advanceServerClock {ms}: moves the server's clock ahead by ms milliseconds (a positive
// integer). Registered only for servers started with --enable-test-actions.
void addClockTestActions(ActionRouter &router, ShiftedClock &clock);

} // namespace server
