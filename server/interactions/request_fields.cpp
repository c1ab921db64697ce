/*
 * Turns raw request fields into checked values for the action handlers: trimmed text with a ready
 * refusal, a position or nullopt, and the lesson with the account's access to it.
 */
#include "server/interactions/request_fields.h"

#include "server/routing/action_answers.h"
#include "server/routing/action_router.h"

namespace server {

StudentText StudentText::read(const Json &envelope, const char *key, const QString &subject,
                              qsizetype maxChars, bool emptyAllowed)
{
    StudentText read{textOf(envelope, key).trimmed(), std::nullopt};
    // toUcs4 counts code points where QString::size counts UTF-16 units: 50 emoji outside the
    // basic plane have size 100 but still fit a limit of 50.
    if (read.text.isEmpty() && !emptyAllowed)
        read.refusal = failureAnswer("EMPTY_CONTENT", QStringLiteral("%1内容不能为空").arg(subject));
    else if (read.text.toUcs4().size() > maxChars)
        read.refusal = failureAnswer("CONTENT_TOO_LONG",
                                     QStringLiteral("%1最多 %2 个字").arg(subject).arg(maxChars));
    return read;
}

std::optional<qint64> positionOf(const Json &envelope, const char *key)
{
    const auto value = envelope.find(key);
    // A fraction or a quoted number is no integer, so 1500.0 and "1500" both give nullopt.
    if (value == envelope.end() || !value->is_number_integer())
        return std::nullopt;
    // An unsigned value beyond the signed range would wrap; no lesson is that long.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(INT64_MAX))
        return std::nullopt;
    const qint64 position = value->get<qint64>();
    // 0 is valid: it is the lesson's start.
    return position >= 0 ? std::optional<qint64>(position) : std::nullopt;
}

Json invalidPosition()
{
    return failureAnswer("INVALID_POSITION", QStringLiteral("播放位置无效"));
}

LessonAccess requestedLesson(const ActionRequest &request)
{
    return Entitlements(request.database)
        .lesson(request.account->id, textOf(request.envelope, "lessonId").trimmed(), request.nowMs);
}

} // namespace server
