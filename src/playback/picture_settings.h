#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// How a study page shows the picture, the same in the inline stage and in full screen: the
// simulated brightness (the engine's picture is not changed; a black or white veil over it
// darkens or lightens it) and the quality label the controls cycle through.
class PictureSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged)
    // Opacity of the black veil, 0 when none is drawn; likewise the white one.
    Q_PROPERTY(double darkVeilOpacity READ darkVeilOpacity NOTIFY brightnessChanged)
    Q_PROPERTY(double lightVeilOpacity READ lightVeilOpacity NOTIFY brightnessChanged)
    // "高清", "超清" or "省流": a label only, the source stays the same.
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY qualityChanged)
public:
    static constexpr double minBrightness = 0.45;
    static constexpr double maxBrightness = 1.15;

    using QObject::QObject;

    double brightness() const { return m_brightness; }
    double darkVeilOpacity() const;
    double lightVeilOpacity() const;
    QString qualityLabel() const;

    // Moves the brightness by delta within its range; gives the hint "亮度 N%".
    QString adjustBrightness(double delta);
    void cycleQuality();

signals:
    void brightnessChanged();
    void qualityChanged();

private:
    double m_brightness = 1.0;
    int m_quality = 0;
};
