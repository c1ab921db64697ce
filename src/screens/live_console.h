#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The owner's live console: four switches kept while the page is shown (live, cloud
// recording, co-host, low latency) and the texts and figures that follow them. A sample
// console: nothing starts a stream or reaches the backend.
class LiveConsole : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool coHost READ coHost NOTIFY changed)
    Q_PROPERTY(bool lowLatency READ lowLatency NOTIFY changed)
    Q_PROPERTY(QString recordBadge READ recordBadge NOTIFY changed)
    Q_PROPERTY(QString stageText READ stageText NOTIFY changed)
    // The three chips under the stage: latency, co-host, recording.
    Q_PROPERTY(QStringList stageChips READ stageChips NOTIFY changed)
    // Maps of label, value and note for the stat tiles.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // Maps of key, label and on for the four toggle buttons.
    Q_PROPERTY(QVariantList toggles READ toggles NOTIFY changed)
public:
    using QObject::QObject;

    bool live() const { return m_live; }
    bool recording() const { return m_recording; }
    bool coHost() const { return m_coHost; }
    bool lowLatency() const { return m_lowLatency; }
    QString recordBadge() const;
    QString stageText() const;
    QStringList stageChips() const;
    QVariantList tiles() const;
    QVariantList toggles() const;

    // Flips the switch named by a toggle's key: "live", "recording", "coHost", "lowLatency".
    Q_INVOKABLE void toggle(const QString &key);

signals:
    void changed();

private:
    bool m_live = false;
    bool m_recording = true;
    bool m_coHost = false;
    bool m_lowLatency = true;
};
