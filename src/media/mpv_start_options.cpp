#include "media/mpv_start_options.h"

namespace {

// The mpv copy-back decoder for one entry of the `video.decoders` preference list on this
// platform; empty for an entry the platform lacks, "no" for a software decoder.
QByteArray mpvDecoderFor(const QString &preferred)
{
    const QString name = preferred.section(QLatin1Char(':'), 0, 0).toLower();
    if (name == QLatin1String("ffmpeg") || name == QLatin1String("dav1d"))
        return "no";
#ifdef Q_OS_WIN
    if (name == QLatin1String("mft") || name == QLatin1String("d3d11"))
        return "d3d11va-copy";
    if (name == QLatin1String("dxva"))
        return "dxva2-copy";
#endif
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    if (name == QLatin1String("cuda"))
        return "nvdec-copy";
#endif
    return {};
}

} // namespace

MpvStartOptions MpvStartOptions::fromBackendOptions(const Json &options)
{
    MpvStartOptions result;
    const auto decoders = options.find("video.decoders");
    if (decoders != options.end() && decoders->is_array()) {
        for (auto it = decoders->begin(); it != decoders->end(); ++it) {
            if (!it->is_string())
                continue;
            const QByteArray decoder = mpvDecoderFor(toQString(it->get<std::string>()));
            if (!decoder.isEmpty()) {
                result.hwdec = decoder;
                break;
            }
        }
    }
    const auto fastSeek = options.find("fastSeek");
    result.exactSeeks = !(fastSeek != options.end() && fastSeek->is_boolean() && fastSeek->get<bool>());
    return result;
}
