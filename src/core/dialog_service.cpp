#include "core/dialog_service.h"

#include <QCoro/QCoroSignal>

// One open question; `answered` fires once with the chosen label.
struct DialogService::Pending : QObject
{
    Q_OBJECT
public:
    QString answer;
signals:
    void answered();
};

DialogService::~DialogService()
{
    choose({});
}

QCoro::Task<QString> DialogService::ask(Request request)
{
    choose({}); // a new dialog replaces the open one, which counts as dismissed
    m_request = std::move(request);
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    emit requestChanged();
    co_await qCoro(pending.get(), &Pending::answered);
    co_return pending->answer;
}

void DialogService::choose(const QString &button)
{
    if (!m_pending)
        return;
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    m_request = {};
    emit requestChanged();
    pending->answer = button;
    emit pending->answered();
}

#include "dialog_service.moc"
