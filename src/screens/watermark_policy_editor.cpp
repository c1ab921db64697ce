/*
 * Turns the policy in the shared policy holder into labels and slider positions, and user edits
 * into new policies. An edit copies the current policy with one field changed and passes it to
 * replace(), which hands it on only if it differs. The holder's changed signal is passed on as the
 * editor's own, and the QML bindings then read the new values. Until services are set, reads see a
 * default-constructed policy and edits do nothing.
 */
#include "screens/watermark_policy_editor.h"

#include "core/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// setScopeIndex() looks up a position in this array, while scopeIndex() returns the enum's integer
// value, so the order here must agree with those values.
constexpr PlaybackPolicyScope scopes[] = {PlaybackPolicyScope::global, PlaybackPolicyScope::school,
                                          PlaybackPolicyScope::classRoom, PlaybackPolicyScope::course};

// Per cent with at most one decimal; "50" rather than "50.0".
QString percent(double fraction)
{
    // Rounding first keeps floating-point noise out of the whole-number test. 0.125 becomes 125
    // and prints "12.5"; 0.5 becomes 500, a multiple of ten, and prints "50".
    const double tenths = std::round(fraction * 1000);
    return std::fmod(tenths, 10) == 0 ? QString::number(qint64(tenths / 10))
                                      : QString::number(tenths / 10, 'f', 1);
}

} // namespace

QString WatermarkPolicyEditor::opacityLabelFor(double opacity)
{
    return QStringLiteral("透明度 ") + percent(opacity) + QLatin1Char('%');
}

double WatermarkPolicyEditor::sliderValueFor(double opacity)
{
    return std::clamp(opacity, sliderMin, sliderMax);
}

QString WatermarkPolicyEditor::sliderLabelFor(double value)
{
    return percent(value) + QLatin1Char('%');
}

int WatermarkPolicyEditor::steppedSeek(int seconds, int direction)
{
    // A direction of zero steps up too. From 58 a step up gives 63, which is clamped to 60.
    return std::clamp(seconds + (direction < 0 ? -seekStepChange : seekStepChange), seekStepMin, seekStepMax);
}

double WatermarkPolicyEditor::steppedRate(double rate, int direction)
{
    return std::clamp(rate + (direction < 0 ? -rateChange : rateChange), rateMin, rateMax);
}

void WatermarkPolicyEditor::setServices(AppServices *services)
{
    // Services without a policy holder are refused, because policy() and replace() use the holder
    // without testing it.
    if (m_services || !services || !services->policyHolder)
        return;
    m_services = services;
    connect(services->policyHolder, &PolicyHolder::changed, this, &WatermarkPolicyEditor::changed);
    emit changed();
}

QString WatermarkPolicyEditor::scopeChip() const
{
    return playbackPolicyScopeLabel(policy().scope()) + QStringLiteral("策略");
}

QStringList WatermarkPolicyEditor::scopeLabels() const
{
    QStringList labels;
    for (PlaybackPolicyScope scope : scopes)
        labels.append(playbackPolicyScopeLabel(scope));
    return labels;
}

QString WatermarkPolicyEditor::publishedText() const
{
    const std::optional<QDateTime> published = policy().publishedAt();
    return published ? published->toLocalTime().toString(QStringLiteral("MM-dd HH:mm")) : QStringLiteral("待发布");
}

QString WatermarkPolicyEditor::seekStepText() const
{
    return QString::number(policy().seekStepSeconds()) + QLatin1Char('s');
}

QString WatermarkPolicyEditor::longPressRateText() const
{
    return QString::number(policy().longPressRate(), 'f', 1) + QLatin1Char('x');
}

void WatermarkPolicyEditor::setWatermarkEnabled(bool enabled)
{
    replace(policy().withEnabled(enabled));
}

void WatermarkPolicyEditor::setShowBadge(bool show)
{
    replace(policy().withShowBadge(show));
}

void WatermarkPolicyEditor::setScopeIndex(int index)
{
    // An index out of range is ignored rather than clamped, so it cannot select a scope nobody
    // chose.
    if (index >= 0 && index < int(std::size(scopes)))
        replace(policy().withScope(scopes[index]));
}

void WatermarkPolicyEditor::setOpacity(double opacity)
{
    const double step = sliderStep();
    // The step is 0.34 / 68 = 0.005. For 0.123 the distance from the minimum is 22.6 steps,
    // rounded to 23, which gives 0.01 + 0.115 = 0.125.
    const double snapped = sliderMin + std::round((sliderValueFor(opacity) - sliderMin) / step) * step;
    // Rounding to three decimals removes the error of the multiplication, so one slider position
    // always yields the same stored value.
    replace(policy().withOpacity(std::round(snapped * 1000) / 1000));
}

void WatermarkPolicyEditor::setDensity(int density)
{
    replace(policy().withDensity(std::clamp(density, 1, 3)));
}

void WatermarkPolicyEditor::setShowPhone(bool show)
{
    replace(policy().withShowPhone(show));
}

void WatermarkPolicyEditor::setShowDevice(bool show)
{
    replace(policy().withShowDevice(show));
}

void WatermarkPolicyEditor::setShowTime(bool show)
{
    replace(policy().withShowTime(show));
}

void WatermarkPolicyEditor::stepSeek(int direction)
{
    replace(policy().withSeekStepSeconds(steppedSeek(policy().seekStepSeconds(), direction)));
}

void WatermarkPolicyEditor::stepLongPressRate(int direction)
{
    replace(policy().withLongPressRate(steppedRate(policy().longPressRate(), direction)));
}

void WatermarkPolicyEditor::publish()
{
    if (!m_services)
        return;
    replace(policy().withPublishedAt(QDateTime::fromMSecsSinceEpoch(clock().nowMs())));
    if (m_services->messageBar)
        m_services->messageBar->show(QStringLiteral("水印策略已发布到播放端"));
}

WatermarkPolicy WatermarkPolicyEditor::policy() const
{
    return m_services ? m_services->policyHolder->policy() : WatermarkPolicy();
}

void WatermarkPolicyEditor::replace(const WatermarkPolicy &policy)
{
    // Stops edits that change nothing, such as a slider move within one step, before they reach
    // the holder.
    if (m_services && policy != m_services->policyHolder->policy())
        m_services->policyHolder->replace(policy);
}

const Clock &WatermarkPolicyEditor::clock() const
{
    return m_services && m_services->clock ? *m_services->clock : Clock::system();
}
