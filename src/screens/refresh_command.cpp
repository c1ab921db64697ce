/*
 * Starts a catalogue refresh for a button, lets no second one run beside it, and signals the busy
 * state that the label follows.
 */
#include "screens/refresh_command.h"

#include "catalogue/catalogue_store.h"

RefreshCommand::RefreshCommand(QString idleLabel, Refresh refresh, QObject *parent)
    : QObject(parent), m_idleLabel(std::move(idleLabel)), m_refresh(refresh)
{
}

QString refreshLabel(bool busy, const QString &idleLabel)
{
    return busy ? QStringLiteral("正在刷新") : idleLabel;
}

void RefreshCommand::trigger()
{
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<> RefreshCommand::run()
{
    CatalogueStore *catalogue = m_catalogue;
    if (m_busy || !catalogue)
        co_return;
    setBusy(true);
    // The command may be destroyed during the wait; the guard then turns null and the busy state
    // is left alone.
    QPointer<RefreshCommand> self(this);
    co_await (catalogue->*m_refresh)();
    if (self)
        setBusy(false);
}

void RefreshCommand::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged();
}
