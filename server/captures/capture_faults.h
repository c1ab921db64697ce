#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace server {

// How cloud captures of a lesson misbehave on purpose, so that tests meet every outcome
// the client must survive: the render fails (and is refunded), the job waits for the
// renderer until the switch is turned off (hold) or its render starts and makes no
// progress until then (stall), its state reads "uncertain", or the answer to the next
// charged createLessonCapture is lost after the charge committed (the client sees the
// connection close without an answer).
enum class CaptureFault { None, Fail, Hold, Stall, Uncertain, LoseAnswer };

// The faults switched on per lesson. Empty unless the server runs with its test actions.
class CaptureFaults
{
public:
    // "fail", "hold", "stall", "uncertain", "lose-answer" and "" (none); nullopt for anything
    // else.
    static std::optional<CaptureFault> fromText(const QString &text);

    void set(const QString &lessonId, CaptureFault fault);
    CaptureFault faultFor(const QString &lessonId) const;

    // True once for a lesson whose next answer is to be lost; the switch then turns off,
    // so that the client's retry gets through.
    bool takeLostAnswer(const QString &lessonId);

private:
    QHash<QString, CaptureFault> m_faults;
};

} // namespace server
