#pragma once

#include "core/json.h"
#include "server/catalogue/entitlements.h"

#include <QString>
#include <optional>

namespace server {

struct ActionRequest;

// A text a student wrote, as a request carries it: trimmed, and refused (EMPTY_CONTENT,
// CONTENT_TOO_LONG) when it is empty, unless that is allowed, or longer than the limit.
// Characters are counted as the student sees them: one outside the basic plane counts once.
struct StudentText
{
    QString text;
    std::optional<Json> refusal;

    // subject names the text in the messages ("弹幕" gives "弹幕内容不能为空" and
    // "弹幕最多 100 个字").
    static StudentText read(const Json &envelope, const char *key, const QString &subject,
                            qsizetype maxChars, bool emptyAllowed = false);
};

// A position in a lesson: a JSON integer of milliseconds, not negative; nullopt otherwise.
std::optional<qint64> positionOf(const Json &envelope, const char *key = "positionMs");
// The refusal for a missing or malformed position: INVALID_POSITION.
Json invalidPosition();

// The lesson named by the request's lessonId, and whether its account may study it now.
LessonAccess requestedLesson(const ActionRequest &request);

} // namespace server
