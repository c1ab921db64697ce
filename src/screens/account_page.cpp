/*
 * Derives the account section's texts from the holders in AppServices on each read and turns its
 * buttons into calls on them. setServices has to come first: it ties the holders' change signals
 * to `changed`, and until then the getters give fallback texts and the actions do nothing. Account
 * deletion runs as a coroutine that may outlast the page, with m_deleting blocking a second start.
 */
#include "screens/account_page.h"

#include "backend/account_deletion.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "core/app_version.h"
#include "core/clipboard.h"
#include "core/message_bar.h"
#include "screens/app_services.h"
#include "screens/session_gate.h"
#include "screens/update_check.h"

AccountPage::AccountPage(QObject *parent)
    : QObject(parent)
{
}

void AccountPage::setServices(AppServices *services)
{
    // Only the first non-null set counts; a second one would connect every signal twice.
    if (m_services || !services)
        return;
    m_services = services;
    connect(services->account, &AccountSummary::changed, this, &AccountPage::changed);
    // The sheet's list holds its own content, so it is refilled before `changed` makes the view
    // read the other texts.
    connect(services->catalogue, &CatalogueStore::serviceGroupsChanged, this, [this] {
        m_serviceGroups.show(m_services->catalogue->serviceGroups());
        emit changed();
    });
    // The groups may have been loaded before the connection above existed, so they are shown once
    // by hand.
    m_serviceGroups.show(services->catalogue->serviceGroups());
    connect(services->classLearning, &ClassLearningHolder::changed, this, &AccountPage::changed);
    emit changed();
}

QString AccountPage::deviceText() const
{
    if (!m_services)
        return {};
    const AccountSummary &account = *m_services->account;
    const QString phone = account.maskedPhone().isEmpty() ? QStringLiteral("未绑定手机号")
                                                          : account.maskedPhone();
    return phone + QStringLiteral(" · 当前设备 ") + account.deviceId();
}

QString AccountPage::deviceBadge() const
{
    const bool bound = m_services && !m_services->account->maskedPhone().isEmpty();
    return bound ? QStringLiteral("已绑定") : QStringLiteral("待绑定");
}

bool AccountPage::hasServiceGroups() const
{
    return m_services && !m_services->catalogue->serviceGroups().isEmpty();
}

QString AccountPage::serviceGroupText() const
{
    if (!hasServiceGroups())
        return {};
    // hasServiceGroups has ruled out an empty list, on which first() must not be called. Only this
    // group is described: by its summary, else its school name, else a general label.
    const ServiceGroupRecord &first = m_services->catalogue->serviceGroups().first();
    const QString summary = serviceGroupSummary(first);
    if (!summary.isEmpty())
        return summary;
    return first.schoolName.isEmpty() ? QStringLiteral("院校服务组") : first.schoolName;
}

bool AccountPage::rankingShown() const
{
    return m_services && m_services->classLearning->ranked();
}

QString AccountPage::rankingText() const
{
    if (!m_services)
        return {};
    const ClassLearningHolder &stats = *m_services->classLearning;
    return stats.value().className() + QStringLiteral(" · ") + stats.ownTimeText()
        + QStringLiteral(" · ") + stats.rankText();
}

QString AccountPage::versionText() const
{
    const QString filing = m_services ? m_services->siteFilingNumber : QString();
    return QStringLiteral("当前版本 ") + currentVersion + QStringLiteral(" · ") + filing;
}

void AccountPage::copyGroupNumber(const QString &qqGroup)
{
    if (!m_services || qqGroup.isEmpty())
        return;
    m_services->clipboard->setText(qqGroup);
    m_services->messageBar->show(QStringLiteral("QQ群号已复制"));
}

void AccountPage::checkForUpdate()
{
    if (!m_services)
        return;
    // Owned by the page, so a page that goes away drops the late answer.
    if (!m_updateCheck) {
        m_updateCheck = new UpdateCheck(*m_services->backend, *m_services->device, *m_services->clipboard,
                                        *m_services->messageBar, *m_services->dialogs, this);
    }
    // The same UpdateCheck is kept and started again on every request.
    m_updateCheck->start();
}

void AccountPage::signOut()
{
    if (m_services)
        m_services->sessionGate->requestSignOut();
}

void AccountPage::confirmDeletion(const QString &password)
{
    QCoro::connect(deleteAccount(password), this, [] {});
}

void AccountPage::setDeleting(bool deleting)
{
    if (deleting == m_deleting)
        return;
    m_deleting = deleting;
    emit deletingChanged();
}

// The password is taken by value because the coroutine goes on after confirmDeletion has returned
// and its reference may be gone.
QCoro::Task<> AccountPage::deleteAccount(QString password)
{
    if (!m_services || m_deleting)
        co_return;
    // The process-wide objects outlive the page; only the page's own state needs `self`.
    AppServices &services = *m_services;
    QPointer<AccountPage> self(this);
    // Set before the first suspension, so a second confirmation meanwhile ends at the check above.
    setDeleting(true);
    const AccountDeletion deletion({*services.backend, *services.account, *services.sessionStore});
    const AccountDeletion::Outcome outcome = co_await deletion.deleteAccount(password);
    if (self) {
        setDeleting(false);
        services.messageBar->show(outcome.message);
    }
    // Outside the `self` check on purpose: the account is gone, so the sign-out must happen even
    // when the page has been closed.
    if (outcome.deleted)
        services.sessionGate->requestSignOut();
}
