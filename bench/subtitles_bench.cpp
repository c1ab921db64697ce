// Parsing a large subtitle file (5,000 cues, SRT and ASS) and classifying playback failures,
// each against a bare baseline on the same input in the same run: a plain split of the text
// into lines, and a lower-casing of the failure text. The printed ratios are the figures;
// absolute times on shared machines are noise.

#include "playback/playback_failure.h"
#include "playback/subtitle_parser.h"
#include "ratio_reporter.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Both text builders write this many cues and the parse benchmarks demand exactly this many back,
// so a change here scales input and check together.
constexpr int cueCount = 5000;

// SRT takes two-digit hours, a comma and milliseconds; ASS takes unpadded hours, a dot and
// hundredths, cut off rather than rounded. 3,723,456 ms gives h=1, m=62%60=2, s=3723%60=3,
// frac=456, so "01:02:03,456" or "1:02:03.45".
QString timestampText(int ms, bool ass)
{
    const int h = ms / 3'600'000, m = ms / 60'000 % 60, s = ms / 1000 % 60, frac = ms % 1000;
    if (ass)
        return QStringLiteral("%1:%2:%3.%4").arg(h).arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0')).arg(frac / 10, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3,%4").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0')).arg(frac, 3, 10, QLatin1Char('0'));
}

const QString &srtText()
{
    static const QString text = [] {
        QString srt;
        for (int i = 0; i < cueCount; ++i) {
            // The cue number fills both places of %1, then the two times fill %2 and %3. Cues
            // start every 2 s and last 1.8 s, so they never overlap: the second runs from
            // 00:00:02,000 to 00:00:03,800.
            srt += QStringLiteral("%1\r\n%2 --> %3\r\n第%1句：信号与系统的时域分析\r\n<i>second line</i>\r\n\r\n")
                       .arg(i + 1).arg(timestampText(i * 2000, false), timestampText(i * 2000 + 1800, false));
        }
        return srt;
    }();
    return text;
}

const QString &assText()
{
    static const QString text = [] {
        QString ass = QStringLiteral("[Script Info]\nTitle: bench\n\n[V4+ Styles]\nFormat: Name, Fontname\n"
                                     "Style: Default,Arial\n\n[Events]\nFormat: Layer, Start, End, Style, "
                                     "Name, MarginL, MarginR, MarginV, Effect, Text\n");
        for (int i = 0; i < cueCount; ++i) {
            // Text is the last field of the Format line, so the comma inside it belongs to the cue
            // and does not start another field.
            ass += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\an8}第%3句，信号与系统\\N卷积, 冲激响应\n")
                       .arg(timestampText(i * 2000, true), timestampText(i * 2000 + 1800, true)).arg(i + 1);
        }
        return ass;
    }();
    return text;
}

// One iteration goes through the whole list, so the printed times are for all the texts together,
// not for one.
const QStringList &failures()
{
    static const QStringList texts{
        QStringLiteral("HTTP 403 Forbidden for https://cdn.example.com/v/L1/seg-00042.ts?sign=abcdef&t=1765800000"),
        QStringLiteral("Connection reset by peer"),
        QStringLiteral("Failed to open https://cdn.example.com/v/404/index.m3u8 (demuxer error)"),
        QStringLiteral("SSL handshake timed out"),
        QStringLiteral("播放器报告格式或解码异常，请重试；持续失败请联系班主任（PLAYBACK_FORMAT）"),
        QStringLiteral("loading failed: unrecognized file format"),
    };
    return texts;
}

void splitLines(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        const QStringList lines = text.split(u'\n');
        benchmark::DoNotOptimize(lines.size());
    }
}

void parse(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        const QList<SubtitleCue> cues = parseSubtitles(text);
        // A parser that lost cues would look faster than it is. The error also keeps the run out
        // of RatioReporter's map, so no ratio is printed for it.
        if (cues.size() != cueCount)
            state.SkipWithError("not every cue was parsed");
        benchmark::DoNotOptimize(cues.size());
    }
}

void lowerFailures(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &failure : failures())
            benchmark::DoNotOptimize(failure.toLower());
    }
}

void classifyFailures(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &failure : failures())
            benchmark::DoNotOptimize(classifyPlaybackFailure(failure));
    }
}

void srtSplit(benchmark::State &state) { splitLines(state, srtText()); }
void srtParse(benchmark::State &state) { parse(state, srtText()); }
void assSplit(benchmark::State &state) { splitLines(state, assText()); }
void assParse(benchmark::State &state) { parse(state, assText()); }

// The function names are the keys main passes to printRatio; after a rename there, its ratio line
// silently disappears. Both halves of a pair need the same unit, because the stored CPU times are
// expressed in it.
BENCHMARK(srtSplit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(srtParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(assSplit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(assParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(lowerFailures)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(classifyFailures)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Asking for the sizes also builds both static texts here, before any benchmark is timed. Each
    // UTF-16 unit counts as two bytes.
    std::printf("subtitles: %d cues; SRT %.1f MB, ASS %.1f MB (UTF-16)\n", cueCount,
                double(srtText().size()) * 2 / 1e6, double(assText().size()) * 2 / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The ratios need the finished runs. A filter that leaves out either half of a pair drops its
    // line; 30 ms against 10 ms would print 3.0x.
    reporter.printRatio("SRT parse", "srtParse", "srtSplit");
    reporter.printRatio("ASS parse", "assParse", "assSplit");
    reporter.printRatio("classifier", "classifyFailures", "lowerFailures");
    return 0;
}
