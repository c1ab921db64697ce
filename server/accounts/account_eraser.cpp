#include "server/accounts/account_eraser.h"

#include "server/storage/database.h"

namespace server {

void AccountEraser::erase(qint64 accountId, qint64 nowMs)
{
    m_database.inTransaction([this, accountId, nowMs] {
        // Before the account's phone is replaced below.
        m_database.run(QStringLiteral("UPDATE security_events SET phone = NULL, device_id = NULL"
                                      " WHERE phone = (SELECT phone FROM accounts WHERE id = ?)"),
                       {accountId});
        m_database.run(QStringLiteral("UPDATE entitlements SET student_course_name = ''"
                                      " WHERE account_ref = ?"),
                       {accountId});
        const QStringList personalRows = {
            QStringLiteral("DELETE FROM sessions WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM account_devices WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM lesson_progress WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM progress_events WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM play_sessions WHERE account_ref = ?"),
            // What the account wrote on lessons (its name went with its posts) and its
            // captures with their pictures, which carry its watermark.
            QStringLiteral("DELETE FROM lesson_danmaku WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM lesson_discussions WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM lesson_notes WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM lesson_snapshots WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM lesson_ratings WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM captures WHERE account_ref = ?"),
            QStringLiteral("DELETE FROM account_writes WHERE account_ref = ?"),
        };
        for (const QString &statement : personalRows)
            m_database.run(statement, {accountId});
        // The placeholder keeps the phone column unique and is no phone anyone signs in
        // with; even then the empty hash would match no password.
        m_database.run(
            QStringLiteral("UPDATE accounts SET phone = 'deleted:' || id, name = '',"
                           " real_name = '', display_name = '', disabled = 1,"
                           " password_hash = ?, password_salt = ?,"
                           " primary_direction = 'undecided', direction_name = '',"
                           " focus_directions = '', direction_selected_at_ms = 0,"
                           " class_ref = NULL, class_learning_pending = 0, deleted_at_ms = ?"
                           " WHERE id = ?"),
            {QByteArray(""), QByteArray(""), nowMs, accountId});
    });
}

} // namespace server
