/*
 * Keeps at most one test fault per lesson id in a hash, where LoseAnswer is used up by the first
 * takeLostAnswer() and the others stay until set() changes them.
 */
#include "server/captures/capture_faults.h"

namespace server {

std::optional<CaptureFault> CaptureFaults::fromText(const QString &text)
{
    static const QHash<QString, CaptureFault> byText = {
        {QString(), CaptureFault::None},
        {QStringLiteral("fail"), CaptureFault::Fail},
        {QStringLiteral("hold"), CaptureFault::Hold},
        {QStringLiteral("stall"), CaptureFault::Stall},
        {QStringLiteral("uncertain"), CaptureFault::Uncertain},
        {QStringLiteral("lose-answer"), CaptureFault::LoseAnswer},
    };
    const auto fault = byText.constFind(text);
    // Unknown text gives nullopt rather than None, so a misspelt fault is not taken for switching
    // faults off.
    return fault == byText.constEnd() ? std::nullopt : std::optional<CaptureFault>(*fault);
}

void CaptureFaults::set(const QString &lessonId, CaptureFault fault)
{
    // None is kept as a missing entry, which faultFor() reads back as None.
    if (fault == CaptureFault::None)
        m_faults.remove(lessonId);
    else
        m_faults.insert(lessonId, fault);
}

CaptureFault CaptureFaults::faultFor(const QString &lessonId) const
{
    return m_faults.value(lessonId, CaptureFault::None);
}

bool CaptureFaults::takeLostAnswer(const QString &lessonId)
{
    if (faultFor(lessonId) != CaptureFault::LoseAnswer)
        return false;
    m_faults.remove(lessonId);
    return true;
}

} // namespace server
