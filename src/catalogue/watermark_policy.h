#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

// The level a watermark policy applies to, in the console's order.
enum class PlaybackPolicyScope { global, school, classRoom, course };

// "全局", "院校", "班级", "课程".
QString playbackPolicyScopeLabel(PlaybackPolicyScope scope);

// What the identity watermark over a lesson video shows, how dense and opaque it is, and
// the two playback constants that travel with it. An immutable value; the with… helpers
// build changed copies. The id, label and colour never change once a policy exists.
// Readable from QML, including the values the overlay draws with.
class WatermarkPolicy
{
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool showBadge READ showBadge CONSTANT)
    Q_PROPERTY(bool showPhone READ showPhone CONSTANT)
    Q_PROPERTY(bool showDevice READ showDevice CONSTANT)
    Q_PROPERTY(bool showTime READ showTime CONSTANT)
    Q_PROPERTY(double opacity READ opacity CONSTANT)
    Q_PROPERTY(QString colorName READ colorName CONSTANT)
    Q_PROPERTY(int density READ density CONSTANT)
    Q_PROPERTY(int seekStepSeconds READ seekStepSeconds CONSTANT)
    Q_PROPERTY(double longPressRate READ longPressRate CONSTANT)
    Q_PROPERTY(int tileCount READ tileCount CONSTANT)
    Q_PROPERTY(int columnCount READ columnCount CONSTANT)
    Q_PROPERTY(QString textColor READ textColor CONSTANT)
    Q_PROPERTY(QString shadowColor READ shadowColor CONSTANT)
public:
    static constexpr double minOpacity = 0.01;
    static constexpr double maxOpacity = 0.72;
    static constexpr quint32 defaultColor = 0x6F6F6F;

    // All fields; the initial values are the built-in policy that applies until the
    // bootstrap or the console replaces it.
    struct Fields
    {
        PlaybackPolicyScope scope = PlaybackPolicyScope::classRoom;
        QString id = QStringLiteral("WM-2027-COMM-01");
        QString label = QStringLiteral("总部安全策略");
        std::optional<QDateTime> publishedAt;
        bool enabled = true;
        bool showBadge = true;
        bool showPhone = true;
        bool showDevice = true;
        bool showTime = true;
        double opacity = 0.12;
        quint32 color = defaultColor; // 0xRRGGBB, always opaque
        int density = 1;              // 1 light, 2 medium, 3 strong
        int seekStepSeconds = 15;
        double longPressRate = 2.0;
        bool operator==(const Fields &) const = default;
    };

    WatermarkPolicy() = default;
    explicit WatermarkPolicy(Fields fields);

    const Fields &fields() const { return m_fields; }
    PlaybackPolicyScope scope() const { return m_fields.scope; }
    QString id() const { return m_fields.id; }
    QString label() const { return m_fields.label; }
    std::optional<QDateTime> publishedAt() const { return m_fields.publishedAt; }
    bool enabled() const { return m_fields.enabled; }
    bool showBadge() const { return m_fields.showBadge; }
    bool showPhone() const { return m_fields.showPhone; }
    bool showDevice() const { return m_fields.showDevice; }
    bool showTime() const { return m_fields.showTime; }
    double opacity() const { return m_fields.opacity; }
    quint32 color() const { return m_fields.color; }
    int density() const { return m_fields.density; }
    int seekStepSeconds() const { return m_fields.seekStepSeconds; }
    double longPressRate() const { return m_fields.longPressRate; }

    WatermarkPolicy withScope(PlaybackPolicyScope scope) const;
    WatermarkPolicy withPublishedAt(std::optional<QDateTime> publishedAt) const;
    WatermarkPolicy withEnabled(bool enabled) const;
    WatermarkPolicy withShowBadge(bool show) const;
    WatermarkPolicy withShowPhone(bool show) const;
    WatermarkPolicy withShowDevice(bool show) const;
    WatermarkPolicy withShowTime(bool show) const;
    WatermarkPolicy withOpacity(double opacity) const;
    WatermarkPolicy withDensity(int density) const;
    WatermarkPolicy withSeekStepSeconds(int seconds) const;
    WatermarkPolicy withLongPressRate(double rate) const;

    // "#RRGGBB".
    QString colorName() const;
    // The opacity the text is drawn with, within 0.01 … 0.72.
    double effectiveOpacity() const;
    // Copies of the text: 8, 12 or 18 for density 1, 2 or 3.
    int tileCount() const;
    // Grid columns: 2 for density 1, 3 otherwise.
    int columnCount() const;
    // "#AARRGGBB": the policy colour at the effective opacity.
    QString textColor() const;
    // "#AARRGGBB": black behind light colours, white behind dark ones, at 28 % of the
    // text's opacity.
    QString shadowColor() const;
    // WCAG relative luminance of the policy colour, 0 … 1.
    double colorLuminance() const;

    bool operator==(const WatermarkPolicy &) const = default;

private:
    Fields m_fields;
};

Q_DECLARE_METATYPE(WatermarkPolicy)

// Reads the bootstrap's watermarkPolicy object; never fails, every field falls back.
WatermarkPolicy parseWatermarkPolicy(const Json &object);

// Reads any JSON value as an opaque 0xRRGGBB colour: "#abc", "#aabbcc" and "#AArrggbb"
// forms, the grey default for anything else.
quint32 parseWatermarkColor(const Json &value);
