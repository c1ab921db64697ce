#pragma once

namespace server {

class ActionRouter;
class LessonCovers;
class PasswordVerifier;
struct SessionPolicy;

// What the account actions share: how sessions are made, the password checks off the
// event loop and the lesson cover links of the answers.
struct AccountServices
{
    const SessionPolicy &sessions;
    PasswordVerifier &verifier;
    const LessonCovers &covers;
};

// loginAppAccount, resumeAppSession, logoutAppSession and deleteMyAppAccount: signing in
// with phone and password on the account's bound device (behind the back-off and budgets
// of PasswordAttempts), resuming a session by its token, ending one, and deleting the
// signed-in account when its password is given again.
void addAccountActions(ActionRouter &router, const AccountServices &services);

} // namespace server
