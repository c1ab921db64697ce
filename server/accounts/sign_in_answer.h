#pragma once

#include "core/json.h"

namespace server {

class Database;
class LessonCovers;
struct AccountRow;

// The success answer of a sign-in or a session resume: the account's `user` object and,
// when given, its new session token. With withBootstrap the answer also carries what the
// client shows right after signing in: profile, courses, materials, service groups, live
// sessions, watermark policy and the class statistics (or classLearningPending for
// accounts whose statistics are fetched later). Lessons carry their cover links from covers.
Json signInAnswer(Database &database, const AccountRow &account, const QString &sessionToken,
                  bool withBootstrap, qint64 nowMs, const LessonCovers &covers);

} // namespace server
