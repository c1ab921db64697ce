/*
 * Passes a successful answer on to the rest of the client and works out the name and role it
 * carries. completeSignIn does not test the answer for success; its callers do that first. The
 * token and phone are set before the two callbacks run, so work started there finds the new
 * account in place.
 */
#include "backend/sign_in_completion.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/mask_phone.h"

namespace {

const Json &userOf(const Json &answer)
{
    // Static because a reference to it is returned. It is a JSON null, so callers recognise a
    // missing user by is_object.
    static const Json none;
    const auto user = answer.find("user");
    return user != answer.end() && user->is_object() ? *user : none;
}

} // namespace

SignInCompletion::SignInCompletion(BackendClient &backend, AccountSummary &account)
    : m_backend(backend), m_account(account)
{
}

QString SignInCompletion::displayNameOf(const Json &answer)
{
    const Json &user = userOf(answer);
    if (user.is_object()) {
        // A null name is no name: its text form "null" must not become the greeting.
        for (const char *key : {"name", "realName", "displayName"}) {
            const QString name = textOf(user, key).trimmed();
            if (!name.isEmpty())
                return name;
        }
        // A phone ending in 8 gives "8同学".
        const QString phone = textOf(user, "phone").trimmed();
        if (!phone.isEmpty())
            return phone.right(1) + QStringLiteral("同学");
    }
    return QStringLiteral("已绑定学员");
}

PortalRole SignInCompletion::roleOf(const Json &answer)
{
    const Json &user = userOf(answer);
    // A user object without a role does not fall back to the top level: the null passed on becomes
    // student.
    const Json &holder = user.is_object() ? user : answer;
    const auto role = holder.find("role");
    return normaliseRole(role != holder.end() ? *role : Json());
}

PortalRole SignInCompletion::completeSignIn(const QString &phone, const QString &deviceId,
                                            const Json &answer)
{
    m_account.publish({displayNameOf(answer), phone, maskPhone(phone), deviceId});
    m_backend.setSessionToken(textOf(answer, "sessionToken").trimmed());
    m_backend.setAccountPhone(phone);
    // Both callbacks are optional, and one that is not set is skipped.
    if (m_catalogueSink)
        m_catalogueSink(answer);
    if (m_forcedFlush)
        m_forcedFlush(phone);
    return roleOf(answer);
}
