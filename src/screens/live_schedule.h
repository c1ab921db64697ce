#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CatalogueStore;

// One live session as the portal shows it. A default value stands for "no session".
struct LiveSessionCard
{
    Q_GADGET
    QML_VALUE_TYPE(liveSessionCard)
    Q_PROPERTY(bool present MEMBER present CONSTANT)
    Q_PROPERTY(QString liveId MEMBER liveId CONSTANT)
    Q_PROPERTY(QString startsAtText MEMBER startsAtText CONSTANT)
    Q_PROPERTY(QString classLabel MEMBER classLabel CONSTANT)
    // The label of the session's course among the account's courses; "" for none.
    Q_PROPERTY(QString courseLabel MEMBER courseLabel CONSTANT)
    // "132 人预约 · 3 份讲义".
    Q_PROPERTY(QString reservationLine MEMBER reservationLine CONSTANT)
public:
    bool present = false;
    QString liveId;
    QString startsAtText;
    QString classLabel;
    QString courseLabel;
    QString reservationLine;

    bool operator==(const LiveSessionCard &) const = default;
};

// The account's live classes as the live section shows them: only the next one.
class LiveSchedule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogueStore *catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged REQUIRED)
    Q_PROPERTY(LiveSessionCard nextSession READ nextSession NOTIFY nextSessionChanged)
public:
    using QObject::QObject;

    CatalogueStore *catalogue() const { return m_catalogue; }
    // Set once by the view; the schedule follows that catalogue from then on.
    void setCatalogue(CatalogueStore *catalogue);
    // The first live session of the catalogue.
    LiveSessionCard nextSession() const { return m_nextSession; }

signals:
    void catalogueChanged();
    void nextSessionChanged();

private:
    void refresh();

    QPointer<CatalogueStore> m_catalogue;
    LiveSessionCard m_nextSession;
};
