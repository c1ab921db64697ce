#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CatalogueStore;

// A refresh button's label: `idleLabel`, or "正在刷新" while the refresh runs.
QString refreshLabel(bool busy, const QString &idleLabel);

// One list's refresh button: the catalogue's reporting refresh, busy while it runs (a press
// meanwhile does nothing), and the button's label for either state.
class RefreshCommand : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of PortalShell")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // refreshLabel of the state.
    Q_PROPERTY(QString label READ label NOTIFY busyChanged)
public:
    // The catalogue's refresh that reports its outcome on the message bar.
    using Refresh = QCoro::Task<> (CatalogueStore::*)();

    RefreshCommand(QString idleLabel, Refresh refresh, QObject *parent = nullptr);

    void setCatalogue(CatalogueStore *catalogue) { m_catalogue = catalogue; }
    bool busy() const { return m_busy; }
    QString label() const { return refreshLabel(m_busy, m_idleLabel); }

    // Refreshes and waits for the report; nothing without a catalogue or while busy.
    QCoro::Task<> run();

public slots:
    void trigger();

signals:
    void busyChanged();

private:
    void setBusy(bool busy);

    const QString m_idleLabel;
    const Refresh m_refresh;
    QPointer<CatalogueStore> m_catalogue;
    bool m_busy = false;
};
