#pragma once

class ActionRouter;
struct SessionPolicy;

// loginAppAccount, resumeAppSession and logoutAppSession: signing in with phone and
// password on the account's bound device, resuming a session by its token, ending one.
void addAccountActions(ActionRouter &router, const SessionPolicy &policy);
