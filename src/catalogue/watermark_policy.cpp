/*
 * Builds watermark policies from JSON and derives from them the values the overlay draws with.
 * Parsing reads each field tolerantly, with a fallback or a clamp, so it yields a complete policy
 * from whatever it is given. Policies made from raw Fields or through the with… copies are not
 * range-checked, which is why the opacity and the tile and column counts are bounded again when
 * read for drawing. Text and shadow colour both start from effectiveOpacity.
 */
#include "catalogue/watermark_policy.h"

#include "core/tolerant_readers.h"

#include <algorithm>
#include <cmath>

QString playbackPolicyScopeLabel(PlaybackPolicyScope scope)
{
    switch (scope) {
    case PlaybackPolicyScope::global:
        return QStringLiteral("全局");
    case PlaybackPolicyScope::school:
        return QStringLiteral("院校");
    case PlaybackPolicyScope::classRoom:
        return QStringLiteral("班级");
    case PlaybackPolicyScope::course:
        return QStringLiteral("课程");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

WatermarkPolicy::WatermarkPolicy(Fields fields) : m_fields(std::move(fields)) {}

// Each use defines one copying setter: it copies all fields, replaces one and wraps the result,
// leaving the original policy as it was. Values are stored as given: after withOpacity(5),
// opacity() returns 5 and only effectiveOpacity() limits it to 0.72.
#define VELTRANO_WITH(name, type, field)                                                          \
    WatermarkPolicy WatermarkPolicy::name(type value) const                                        \
    {                                                                                              \
        Fields changed = m_fields;                                                                 \
        changed.field = std::move(value);                                                          \
        return WatermarkPolicy(std::move(changed));                                                \
    }

VELTRANO_WITH(withScope, PlaybackPolicyScope, scope)
VELTRANO_WITH(withPublishedAt, std::optional<QDateTime>, publishedAt)
VELTRANO_WITH(withEnabled, bool, enabled)
VELTRANO_WITH(withShowBadge, bool, showBadge)
VELTRANO_WITH(withShowPhone, bool, showPhone)
VELTRANO_WITH(withShowDevice, bool, showDevice)
VELTRANO_WITH(withShowTime, bool, showTime)
VELTRANO_WITH(withOpacity, double, opacity)
VELTRANO_WITH(withDensity, int, density)
VELTRANO_WITH(withSeekStepSeconds, int, seekStepSeconds)
VELTRANO_WITH(withLongPressRate, double, longPressRate)

#undef VELTRANO_WITH

namespace {

// Pads with zeros, since QString::number drops leading ones: 0x00000F without alpha becomes
// "#00000F", not "#F". Without alpha the top byte is masked off, so it cannot lengthen the text.
QString hexColor(quint32 argb, bool withAlpha)
{
    const int digits = withAlpha ? 8 : 6;
    const quint32 value = withAlpha ? argb : (argb & 0xFFFFFF);
    return QLatin1Char('#') + QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

// Replaces the top byte by the rounded alpha: 0.12 * 255 = 30.6 rounds to 31, so 0x6F6F6F becomes
// 0x1F6F6F6F. The clamp keeps the alpha within one byte.
quint32 withAlpha(quint32 rgb, double alpha)
{
    const auto a = quint32(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    return (a << 24) | (rgb & 0xFFFFFF);
}

// Turns an sRGB channel of 0 … 255 into linear light, as the WCAG luminance formula requires.
// Channels up to 10 take the straight part of the curve; 111 gives about 0.16.
double linearChannel(quint32 channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double readOpacity(const Json &object)
{
    constexpr double fallback = 0.12;
    const auto it = object.find("opacity");
    double value = fallback;
    // Accepts a number or a text holding one: "0.3" gives 0.3, 5 is limited to 0.72, and "abc" or
    // null leaves 0.12.
    if (it != object.end() && it->is_number()) {
        value = it->get<double>();
    } else if (it != object.end() && !it->is_null()) {
        bool ok = false;
        const double parsed = textForm(*it).trimmed().toDouble(&ok);
        if (ok)
            value = parsed;
    }
    // A text such as "nan" or "inf" converts successfully, and clamp would let a NaN through, so
    // both go back to the fallback first.
    if (!std::isfinite(value))
        value = fallback;
    return std::clamp(value, WatermarkPolicy::minOpacity, WatermarkPolicy::maxOpacity);
}

// Numbers lose their fraction and are limited to 1 … 3: 2.9 gives 2, 0 gives 1, 7 gives 3. Words
// are matched exactly, and a missing or unknown one leaves 2.
int readDensity(const Json &object)
{
    const auto it = object.find("density");
    int density = 2;
    if (it != object.end() && it->is_number()) {
        // Clamp as a real first so a huge value cannot overflow the conversion.
        density = int(std::trunc(std::clamp(it->get<double>(), -10.0, 10.0)));
    } else {
        const QString word = cleanText(fieldOf(object, "density"));
        if (word == QLatin1String("light") || word == QLatin1String("low"))
            density = 1;
        else if (word == QLatin1String("medium"))
            density = 2;
        else if (word == QLatin1String("heavy") || word == QLatin1String("strong")
                 || word == QLatin1String("high"))
            density = 3;
    }
    return std::clamp(density, 1, 3);
}

// A JSON boolean as it is; anything else from the content fields, where an empty list
// means everything is shown.
bool readShowFlag(const Json &object, const char *key, const QStringList &contentFields,
                  std::initializer_list<const char *> fieldNames)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean())
        return it->get<bool>();
    if (contentFields.isEmpty())
        return true;
    // One listed name is enough: content fields of just "phoneMask" show the phone and hide the
    // device code, unless showDevice itself is a boolean true.
    return std::any_of(fieldNames.begin(), fieldNames.end(), [&](const char *name) {
        return contentFields.contains(QLatin1String(name));
    });
}

} // namespace

QString WatermarkPolicy::colorName() const
{
    return hexColor(m_fields.color, false);
}

double WatermarkPolicy::effectiveOpacity() const
{
    // Clamping does not remove a NaN, so it is caught here; an infinite opacity also ends at the
    // minimum rather than the maximum.
    if (!std::isfinite(m_fields.opacity))
        return minOpacity;
    return std::clamp(m_fields.opacity, minOpacity, maxOpacity);
}

int WatermarkPolicy::tileCount() const
{
    // After the clamp, default stands for 3 alone; a stored density of -5 counts as 1 and 9 as 3.
    switch (std::clamp(m_fields.density, 1, 3)) {
    case 1:
        return 8;
    case 2:
        return 12;
    default:
        return 18;
    }
}

int WatermarkPolicy::columnCount() const
{
    // Matches tileCount so that the rows come out full: 8 in 2 columns and 12 in 3 make four rows,
    // 18 in 3 make six.
    return m_fields.density <= 1 ? 2 : 3;
}

QString WatermarkPolicy::textColor() const
{
    return hexColor(withAlpha(m_fields.color, std::clamp(effectiveOpacity(), 0.0, maxOpacity)), true);
}

QString WatermarkPolicy::shadowColor() const
{
    // The default grey has a luminance of about 0.16 and so gets a white shadow. At opacity 0.12
    // its alpha is 0.12 * 0.28 * 255, rounded to 9, which gives "#09FFFFFF".
    const quint32 shade = colorLuminance() >= 0.5 ? 0x000000 : 0xFFFFFF;
    return hexColor(withAlpha(shade, effectiveOpacity() * 0.28), true);
}

double WatermarkPolicy::colorLuminance() const
{
    const quint32 rgb = m_fields.color;
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linearChannel((rgb >> 16) & 0xFF) + 0.7152 * linearChannel((rgb >> 8) & 0xFF)
           + 0.0722 * linearChannel(rgb & 0xFF);
}

quint32 parseWatermarkColor(const Json &value)
{
    QString text = value.is_null() ? QString() : textForm(value).trimmed();
    if (text.isEmpty())
        return WatermarkPolicy::defaultColor;
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Short forms double each digit, "abc" to "aabbcc"; eight digits lose the leading alpha pair,
    // "80112233" to "112233". Other lengths fall to the default below.
    if (text.size() == 3)
        text = QString(text[0]) + text[0] + text[1] + text[1] + text[2] + text[2];
    else if (text.size() == 8)
        text.remove(0, 2);
    if (text.size() != 6)
        return WatermarkPolicy::defaultColor;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    // Six characters that are not a hexadecimal number fail the conversion and also give the
    // default.
    return ok ? quint32(rgb) & 0xFFFFFF : WatermarkPolicy::defaultColor;
}

WatermarkPolicy parseWatermarkPolicy(const Json &value)
{
    // Anything but an object is treated as an empty one, so the lookups below find nothing and
    // each field takes its fallback.
    const Json object = value.is_object() ? value : Json::object();

    Json colorSource; // null
    // The first key that is not null wins, even if its value is no colour: color "foo" beside
    // textColor "#112233" still gives the default grey.
    for (const char *key : {"color", "textColor", "foregroundColor", "watermarkColor"}) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) {
            colorSource = *it;
            break;
        }
    }
    const QStringList contentFields = readTextList(fieldOf(object, "contentFields"));
    const auto enabled = object.find("enabled");

    WatermarkPolicy::Fields fields;
    // Scope, label, publishing time, seek step and long-press rate are fixed here and not read
    // from the object.
    fields.scope = PlaybackPolicyScope::classRoom;
    fields.id = cleanText(fieldOf(object, "id"), QStringLiteral("WM-CLOUD"));
    fields.label = QStringLiteral("云端安全策略");
    fields.publishedAt = std::nullopt;
    // Only a boolean false switches the watermark off; a missing member, null or the text "false"
    // leaves it on.
    fields.enabled = !(enabled != object.end() && enabled->is_boolean() && !enabled->get<bool>());
    fields.showBadge = readShowFlag(object, "showBadge", contentFields, {"displayName"});
    fields.showPhone = readShowFlag(object, "showPhone", contentFields, {"phone", "phoneMask"});
    fields.showDevice = readShowFlag(object, "showDevice", contentFields, {"deviceCode"});
    fields.showTime = readShowFlag(object, "showTime", contentFields, {"time"});
    fields.opacity = readOpacity(object);
    fields.color = parseWatermarkColor(colorSource);
    fields.density = readDensity(object);
    fields.seekStepSeconds = 15;
    fields.longPressRate = 2.0;
    return WatermarkPolicy(std::move(fields));
}
