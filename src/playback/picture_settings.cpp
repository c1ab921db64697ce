/*
 * Derives the opacities of two veils from one clamped brightness value, and steps through a fixed
 * list of quality labels.
 */
#include "playback/picture_settings.h"

#include <algorithm>
#include <cmath>

namespace {

const QStringList qualityLabels{QStringLiteral("高清"), QStringLiteral("超清"), QStringLiteral("省流")};

} // namespace

double PictureSettings::darkVeilOpacity() const
{
    // At brightness 0.45 the difference is 0.54, which is capped at 0.46.
    return m_brightness < 0.99 ? std::clamp(0.99 - m_brightness, 0.0, 0.46) : 0.0;
}

double PictureSettings::lightVeilOpacity() const
{
    // The highest brightness, 1.15, gives 0.15 * 0.16 = 0.024.
    return m_brightness > 1.01 ? std::clamp((m_brightness - 1.0) * 0.16, 0.0, 0.1) : 0.0;
}

QString PictureSettings::qualityLabel() const
{
    return qualityLabels.at(m_quality);
}

QString PictureSettings::adjustBrightness(double delta)
{
    m_brightness = std::clamp(m_brightness + delta, minBrightness, maxBrightness);
    emit brightnessChanged();
    return QStringLiteral("亮度 %1%").arg(std::lround(m_brightness * 100));
}

void PictureSettings::cycleQuality()
{
    // Wraps from the last label to the first, keeping the index valid for at().
    m_quality = (m_quality + 1) % int(qualityLabels.size());
    emit qualityChanged();
}
