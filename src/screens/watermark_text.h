#pragma once

#include "catalogue/watermark_policy.h"
#include "catalogue/watermark_text_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// The text of one watermark overlay: the signed-in identity under the overlay's policy, at
// the overlay's own time. That time is taken when the overlay appears and again every
// refresh interval of the source's clock; a new identity or policy redraws at once.
class WatermarkText : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(WatermarkTextSource *source READ source WRITE setSource NOTIFY sourceChanged REQUIRED)
    Q_PROPERTY(WatermarkPolicy policy READ policy WRITE setPolicy NOTIFY policyChanged REQUIRED)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QObject::QObject;

    WatermarkTextSource *source() const { return m_source; }
    // Set once by the overlay.
    void setSource(WatermarkTextSource *source);
    WatermarkPolicy policy() const { return m_policy; }
    void setPolicy(const WatermarkPolicy &policy);
    QString text() const { return m_text; }

    void classBegin() override {}
    // Takes the first time and starts the refreshes.
    void componentComplete() override;

signals:
    void sourceChanged();
    void policyChanged();
    void textChanged();

private:
    QCoro::Task<> keepRefreshing();
    void compose();

    QPointer<WatermarkTextSource> m_source;
    WatermarkPolicy m_policy;
    qint64 m_timeMs = 0;
    QString m_text;
};
