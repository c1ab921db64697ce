#pragma once

#include "screens/app_services.h"
#include "screens/service_group_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class UpdateCheck;

// The "我的" section: who is signed in on which device, the school service groups, the
// ranking summary and the version, with the update check, sign-out and account deletion.
// Every text is derived from the process-wide holders, so the page redraws with them.
class AccountPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY changed)
    Q_PROPERTY(QString deviceText READ deviceText NOTIFY changed)
    Q_PROPERTY(QString deviceBadge READ deviceBadge NOTIFY changed)
    Q_PROPERTY(bool hasServiceGroups READ hasServiceGroups NOTIFY changed)
    Q_PROPERTY(QString serviceGroupText READ serviceGroupText NOTIFY changed)
    // The sheet's groups.
    Q_PROPERTY(ServiceGroupList *serviceGroups READ serviceGroups CONSTANT)
    Q_PROPERTY(bool rankingShown READ rankingShown NOTIFY changed)
    Q_PROPERTY(QString rankingText READ rankingText NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
public:
    explicit AccountPage(QObject *parent = nullptr);

    AppServices *services() const { return m_services; }
    // Set once by the view; the page follows the holders it names from then on.
    void setServices(AppServices *services);

    QString deviceText() const;
    QString deviceBadge() const;
    bool hasServiceGroups() const;
    QString serviceGroupText() const;
    ServiceGroupList *serviceGroups() { return &m_serviceGroups; }
    bool rankingShown() const;
    QString rankingText() const;
    QString versionText() const;
    bool deleting() const { return m_deleting; }

    // Sends the deletion with the typed password (trimmed; an empty one is sent as well).
    // On success the old credentials file goes, "账号已注销" is shown and the account is
    // signed out; otherwise the answer's message is shown and nothing else changes.
    QCoro::Task<> deleteAccount(QString password);

public slots:
    // The confirmed deletion dialog.
    void confirmDeletion(const QString &password);
    void copyGroupNumber(const QString &qqGroup);
    void checkForUpdate();
    void signOut();

signals:
    void changed();
    void deletingChanged();

private:
    void setDeleting(bool deleting);

    QPointer<AppServices> m_services;
    UpdateCheck *m_updateCheck = nullptr;
    ServiceGroupList m_serviceGroups{this};
    bool m_deleting = false;
};
