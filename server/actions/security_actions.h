#pragma once

class ActionRouter;
struct SessionPolicy;

// reportSecurityEvent: stores a screen-capture or recording risk that a client noticed.
void addSecurityActions(ActionRouter &router, const SessionPolicy &policy);
