/*
 * Asks the backend to delete the account and turns its answer into an Outcome. Stored credentials
 * are touched only after a success, so the student can try again after a refusal.
 */
#include "backend/account_deletion.h"

#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"

namespace {

const QString deletedText = QStringLiteral("账号已注销");
const QString deletionFailedText = QStringLiteral("注销失败");

} // namespace

QCoro::Task<AccountDeletion::Outcome> AccountDeletion::deleteAccount(QString password) const
{
    const Dependencies deps = m_deps; // the caller may go away while the answer is awaited
    Json request = Json::object();
    request["phone"] = toStdString(deps.account.phone());
    request["password"] = toStdString(password.trimmed());
    const BackendResult answer =
        co_await deps.backend.call(QString::fromLatin1("deleteMyAppAccount"), std::move(request));
    if (!isTrue(answer, "success")) {
        // The backend's own reason is shown as it came; a missing or blank one gives way to the
        // built-in text.
        const QString reason = textOf(answer, "msg");
        co_return Outcome{false, reason.trimmed().isEmpty() ? deletionFailedText : reason};
    }
    co_await deps.store.deleteLegacyCredentials();
    co_return Outcome{true, deletedText};
}
