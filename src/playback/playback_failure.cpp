#include "playback/playback_failure.h"

#include <QRegularExpression>

#include <array>

namespace {

struct Rule
{
    QRegularExpression pattern; // searched anywhere in the lower-cased, redacted text
    QString message;
};

// A text that already names a code keeps it, with the canonical wording.
struct CanonicalRow
{
    QLatin1StringView key;
    QString message;
};

// "\b" of the failure patterns is an ASCII word boundary: a Chinese letter next to "403"
// is not a word character, so "错误403" still counts as the status 403.
QString asciiWord(const char *alternatives)
{
    return QStringLiteral("(?<![A-Za-z0-9_])(?:%1)(?![A-Za-z0-9_])").arg(QLatin1String(alternatives));
}

QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

const std::array<CanonicalRow, 8> &canonicalTable()
{
    static const std::array<CanonicalRow, 8> rows{{
        {QLatin1StringView("playback_url_rejected"),
         QStringLiteral("播放地址失效或被拒绝，请重试刷新授权（PLAYBACK_URL_REJECTED）")},
        {QLatin1StringView("playback_timeout"),
         QStringLiteral("视频连接超时，请切换网络后重试（PLAYBACK_TIMEOUT）")},
        {QLatin1StringView("playback_not_found"),
         QStringLiteral("视频资源不存在或已移除，请联系班主任（PLAYBACK_NOT_FOUND）")},
        {QLatin1StringView("playback_tls"),
         QStringLiteral("视频安全连接失败，请检查设备时间和网络（PLAYBACK_TLS）")},
        {QLatin1StringView("playback_service"),
         QStringLiteral("视频服务暂时不可用，请稍后重试（PLAYBACK_SERVICE）")},
        {QLatin1StringView("playback_network"),
         QStringLiteral("视频网络连接失败，请检查网络（PLAYBACK_NETWORK）")},
        {QLatin1StringView("playback_format"),
         QStringLiteral("播放器报告格式或解码异常，请联系班主任核查（PLAYBACK_FORMAT）")},
        {QLatin1StringView("playback_drm_unavailable"),
         QStringLiteral("当前播放器无法承接课节加密播放，请联系班主任（PLAYBACK_DRM_UNAVAILABLE）")},
    }};
    return rows;
}

// Tried in order; the first match gives the message. The two time-out entries ("timeout",
// "timed out") share one expression: they are adjacent and give the same message.
const std::array<Rule, 7> &patternList()
{
    static const std::array<Rule, 7> rules{{
        {compiled(asciiWord("401|403") + QStringLiteral("|expired|signature")),
         QStringLiteral("播放地址失效或被拒绝，请点重试刷新授权（PLAYBACK_URL_REJECTED）")},
        {compiled(QStringLiteral("timeout|timed out")),
         QStringLiteral("视频连接超时，请切换网络后重试（PLAYBACK_TIMEOUT）")},
        {compiled(asciiWord("404|410") + QStringLiteral("|file not found")),
         QStringLiteral("视频资源不存在或已移除，请联系班主任核对课节（PLAYBACK_NOT_FOUND）")},
        {compiled(QStringLiteral("certificate|handshake|") + asciiWord("ssl|tls")),
         QStringLiteral("视频安全连接失败，请检查设备时间和网络后重试（PLAYBACK_TLS）")},
        {compiled(asciiWord("50[0234]")),
         QStringLiteral("视频服务暂时不可用，请稍后重试（PLAYBACK_SERVICE）")},
        {compiled(QStringLiteral("dns|network|socket|connection|host lookup")),
         QStringLiteral("视频网络连接失败，请检查网络（PLAYBACK_NETWORK）")},
        {compiled(QStringLiteral("decoder|decoding failed|decoderinit|mediacodec|unsupported codec"
                                 "|unsupported.*format|format.*unsupported|unrecognizedinputformat")),
         QStringLiteral("播放器报告格式或解码异常，请重试；持续失败请联系班主任（PLAYBACK_FORMAT）")},
    }};
    return rules;
}

// An http or https address up to the first white space, closing parenthesis or bracket.
QString redactAddresses(QString text)
{
    static const QRegularExpression address = compiled(QStringLiteral(R"(https?://[^\s\)\]]+)"));
    if (text.contains(QLatin1StringView("http")))
        text.replace(address, QStringLiteral("[media-url]"));
    return text;
}

} // namespace

QString classifyPlaybackFailure(const QString &failure)
{
    const QString text = redactAddresses(failure.toLower());
    for (const CanonicalRow &row : canonicalTable()) {
        if (text.contains(row.key))
            return row.message;
    }
    for (const Rule &rule : patternList()) {
        if (rule.pattern.match(text).hasMatch())
            return rule.message;
    }
    return QStringLiteral("视频播放失败，请重试；持续失败请联系班主任（PLAYBACK_UNKNOWN）");
}

bool isRetryablePlaybackFailure(const QString &failure)
{
    const QString message = classifyPlaybackFailure(failure);
    using namespace PlaybackFailureCode;
    return hasPlaybackFailureCode(message, urlRejected) || hasPlaybackFailureCode(message, timeout)
        || hasPlaybackFailureCode(message, service) || hasPlaybackFailureCode(message, network);
}

bool hasPlaybackFailureCode(const QString &message, QLatin1StringView code)
{
    return message.contains(code);
}

QLatin1StringView playbackFailureCode(const QString &failure)
{
    using namespace PlaybackFailureCode;
    const QString message = classifyPlaybackFailure(failure);
    for (const QLatin1StringView code :
         {urlRejected, timeout, notFound, tls, service, network, format, drmUnavailable}) {
        if (hasPlaybackFailureCode(message, code))
            return code;
    }
    return unknown;
}
