/*
 * Lets a coroutine wait for one answer from the user. ask publishes the request and suspends on a
 * Pending object; save, cancel and the destructor all end in close, which stores the answer and
 * wakes the coroutine.
 */
#include "interactions/text_prompt.h"

#include "core/next_signal.h"

// One open editor; `answered` fires once.
struct TextPrompt::Pending : QObject
{
    Q_OBJECT
public:
    std::optional<QString> answer;
signals:
    void answered();
};

TextPrompt::~TextPrompt()
{
    cancel();
}

QCoro::Task<std::optional<QString>> TextPrompt::ask(Request request)
{
    cancel(); // a new editor replaces the open one, which counts as cancelled
    m_request = std::move(request);
    // Shared, so the coroutine can still read the answer after close has let go of m_pending.
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    emit requestChanged();
    co_await nextSignal(pending.get(), &Pending::answered);
    co_return pending->answer;
}

void TextPrompt::save(const QString &text)
{
    close(text.trimmed());
}

void TextPrompt::cancel()
{
    close(std::nullopt);
}

void TextPrompt::close(std::optional<QString> answer)
{
    if (!m_pending)
        return;
    // The prompt is cleared before the answer goes out, so a new ask made in response is not wiped
    // here.
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    m_request = {};
    emit requestChanged();
    pending->answer = std::move(answer);
    emit pending->answered();
}

#include "text_prompt.moc"
