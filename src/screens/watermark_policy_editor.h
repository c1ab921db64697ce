#pragma once

#include "catalogue/watermark_policy.h"
#include "screens/app_services.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class Clock;

// The security console's watermark policy editor. It keeps no state of its own: every
// property reads the current policy, and every operation replaces it at once with a copy
// that changes one field, so every open overlay redraws with the edit. Nothing is sent to
// the backend; the next bootstrap replaces the edits.
class WatermarkPolicyEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY changed)
    Q_PROPERTY(QString scopeChip READ scopeChip NOTIFY changed)
    Q_PROPERTY(int scopeIndex READ scopeIndex NOTIFY changed)
    // The scope labels in chip order.
    Q_PROPERTY(QStringList scopeLabels READ scopeLabels CONSTANT)
    Q_PROPERTY(QString policyId READ policyId NOTIFY changed)
    Q_PROPERTY(QString publishedText READ publishedText NOTIFY changed)
    Q_PROPERTY(bool watermarkEnabled READ watermarkEnabled NOTIFY changed)
    Q_PROPERTY(bool showBadge READ showBadge NOTIFY changed)
    Q_PROPERTY(bool showPhone READ showPhone NOTIFY changed)
    Q_PROPERTY(bool showDevice READ showDevice NOTIFY changed)
    Q_PROPERTY(bool showTime READ showTime NOTIFY changed)
    Q_PROPERTY(int density READ density NOTIFY changed)
    Q_PROPERTY(QString opacityLabel READ opacityLabel NOTIFY changed)
    Q_PROPERTY(double sliderFrom READ sliderFrom CONSTANT)
    Q_PROPERTY(double sliderTo READ sliderTo CONSTANT)
    Q_PROPERTY(double sliderStep READ sliderStep CONSTANT)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(QString sliderLabel READ sliderLabel NOTIFY changed)
    Q_PROPERTY(QString colorName READ colorName NOTIFY changed)
    Q_PROPERTY(QString seekStepText READ seekStepText NOTIFY changed)
    Q_PROPERTY(QString longPressRateText READ longPressRateText NOTIFY changed)
public:
    static constexpr double sliderMin = 0.01;
    static constexpr double sliderMax = 0.35;
    static constexpr int sliderSteps = 68;
    static constexpr int seekStepMin = 5;
    static constexpr int seekStepMax = 60;
    static constexpr int seekStepChange = 5;
    static constexpr double rateMin = 1.25;
    static constexpr double rateMax = 3.0;
    static constexpr double rateChange = 0.25;

    // "透明度 " and the opacity in per cent, one decimal only when it is not whole, and "%".
    static QString opacityLabelFor(double opacity);
    // The slider's position: the opacity within the slider's range.
    static double sliderValueFor(double opacity);
    // A slider position in per cent with one decimal, a trailing ".0" removed, and "%".
    static QString sliderLabelFor(double value);
    // One press of a stepper, -1 or +1, kept within the stepper's limits.
    static int steppedSeek(int seconds, int direction);
    static double steppedRate(double rate, int direction);

    using QObject::QObject;

    AppServices *services() const { return m_services; }
    // Set once by the view; the editor follows the policy holder from then on.
    void setServices(AppServices *services);

    QString scopeChip() const;
    int scopeIndex() const { return int(policy().scope()); }
    QStringList scopeLabels() const;
    QString policyId() const { return policy().id(); }
    QString publishedText() const;
    bool watermarkEnabled() const { return policy().enabled(); }
    bool showBadge() const { return policy().showBadge(); }
    bool showPhone() const { return policy().showPhone(); }
    bool showDevice() const { return policy().showDevice(); }
    bool showTime() const { return policy().showTime(); }
    int density() const { return policy().density(); }
    QString opacityLabel() const { return opacityLabelFor(policy().opacity()); }
    double sliderFrom() const { return sliderMin; }
    double sliderTo() const { return sliderMax; }
    double sliderStep() const { return (sliderMax - sliderMin) / sliderSteps; }
    double sliderValue() const { return sliderValueFor(policy().opacity()); }
    QString sliderLabel() const { return sliderLabelFor(sliderValue()); }
    QString colorName() const { return policy().colorName(); }
    QString seekStepText() const;
    QString longPressRateText() const;

public slots:
    void setWatermarkEnabled(bool enabled);
    void setShowBadge(bool show);
    void setScopeIndex(int index);
    // A slider position, snapped to the slider's steps.
    void setOpacity(double opacity);
    void setDensity(int density);
    void setShowPhone(bool show);
    void setShowDevice(bool show);
    void setShowTime(bool show);
    void stepSeek(int direction);
    void stepLongPressRate(int direction);
    // Stamps the policy with the current time and says so on the message bar.
    void publish();

signals:
    void changed();

private:
    WatermarkPolicy policy() const;
    void replace(const WatermarkPolicy &policy);
    const Clock &clock() const;

    QPointer<AppServices> m_services;
};
