#pragma once

class ActionRouter;
struct SessionPolicy;

// recordPlaybackProgressV2: stores one progress report of the signed-in account.
void addProgressActions(ActionRouter &router, const SessionPolicy &policy);
