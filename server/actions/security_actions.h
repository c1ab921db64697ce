#pragma once

class ActionRouter;
class Clock;

// reportSecurityEvent: stores a screen-capture or recording risk that a client noticed.
void addSecurityActions(ActionRouter &router, const Clock &clock);
