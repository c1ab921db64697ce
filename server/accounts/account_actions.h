#pragma once

namespace server {

class ActionRouter;
struct SessionPolicy;

// loginAppAccount, resumeAppSession, logoutAppSession and deleteMyAppAccount: signing in
// with phone and password on the account's bound device, resuming a session by its token,
// ending one, and deleting the signed-in account when its password is given again.
void addAccountActions(ActionRouter &router, const SessionPolicy &policy);

} // namespace server
