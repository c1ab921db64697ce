/*
 * Derives the live console's badge, stage texts, tiles and buttons from four on/off flags.
 * toggle() flips one flag by its key and emits changed(), after which views read the texts again.
 * The texts are computed on each read, so they cannot drift from the flags.
 */
#include "screens/live_console.h"

#include <QVariantMap>

namespace {

// Decodes as UTF-8 because the labels hold Chinese text; the plain ASCII keys in toggleButton()
// can use Latin-1.
QString pick(bool on, const char *whenOn, const char *whenOff)
{
    return QString::fromUtf8(on ? whenOn : whenOff);
}

QVariantMap tile(const char *label, const QString &value, const char *note)
{
    return {{QStringLiteral("label"), QString::fromUtf8(label)},
            {QStringLiteral("value"), value},
            {QStringLiteral("note"), QString::fromUtf8(note)}};
}

QVariantMap toggleButton(const char *key, const QString &label, bool on)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), label},
            {QStringLiteral("on"), on}};
}

} // namespace

QString LiveConsole::recordBadge() const
{
    return pick(m_recording, "云录制", "未录制");
}

QString LiveConsole::stageText() const
{
    return pick(m_live, "直播中", "待开播");
}

QStringList LiveConsole::stageChips() const
{
    return {pick(m_lowLatency, "低延迟", "标准延迟"), pick(m_coHost, "连麦中", "连麦关闭"),
            pick(m_recording, "回放生成", "仅直播")};
}

QVariantList LiveConsole::tiles() const
{
    // The online count is a fixed text, and the delay switches between two fixed values with the
    // low-latency flag; neither is measured.
    return {tile("推流", pick(m_live, "正常", "待机"), "RTMP/HLS"), tile("在线", QStringLiteral("842"), "实时"),
            tile("录制", pick(m_recording, "ON", "OFF"), "云端"),
            tile("延迟", pick(m_lowLatency, "2.1s", "4.8s"), "直播链路")};
}

QVariantList LiveConsole::toggles() const
{
    // The keys must match those toggle() compares with, or a button's press is ignored.
    return {toggleButton("live", pick(m_live, "结束直播", "开始直播"), m_live),
            toggleButton("recording", pick(m_recording, "录制中", "开启录制"), m_recording),
            toggleButton("coHost", pick(m_coHost, "连麦中", "连麦"), m_coHost),
            toggleButton("lowLatency", pick(m_lowLatency, "低延迟", "标准延迟"), m_lowLatency)};
}

void LiveConsole::toggle(const QString &key)
{
    // Picks the address of the flag to flip, so the change and the signal are written once for all
    // four; an unknown key gives null and returns without a signal.
    bool *flag = key == QLatin1String("live")         ? &m_live
                 : key == QLatin1String("recording")  ? &m_recording
                 : key == QLatin1String("coHost")     ? &m_coHost
                 : key == QLatin1String("lowLatency") ? &m_lowLatency
                                                      : nullptr;
    if (!flag)
        return;
    *flag = !*flag;
    // One signal covers all the texts, since a single flag can feed several: recording alone
    // affects the badge, a chip, a tile and a button.
    emit changed();
}
