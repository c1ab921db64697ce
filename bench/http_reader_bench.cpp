// Reading a 60 KiB response head that arrives in 16-byte pieces (a peer can send TLS records
// that small) against reading the same head in one piece, in the same run. A reader that
// searched the whole head again for its end on every piece would take quadratic time; the
// printed ratio shows the cost per piece instead.

#include "backend/http_response_reader.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qsizetype pieceSize = 16;

const QByteArray &largeHead()
{
    static const QByteArray head = [] {
        QByteArray text = "HTTP/1.1 200 OK\r\n";
        while (text.size() < 60 * 1024)
            text += "X-Filler: " + QByteArray(100, 'f') + "\r\n";
        return text + "Content-Length: 2\r\n\r\n{}";
    }();
    return head;
}

void readHead(benchmark::State &state, qsizetype piece)
{
    const QByteArray &bytes = largeHead();
    for (auto _ : state) {
        HttpResponseReader reader;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.feed(bytes.mid(at, piece));
        if (reader.state() != HttpResponseReader::State::Done)
            state.SkipWithError("the response was not read");
        benchmark::DoNotOptimize(reader.body().size());
    }
}

void headInOnePiece(benchmark::State &state) { readHead(state, largeHead().size()); }
void headInSmallPieces(benchmark::State &state) { readHead(state, pieceSize); }

BENCHMARK(headInOnePiece)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(headInSmallPieces)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("response head: %.1f KiB in pieces of %lld bytes\n", double(largeHead().size()) / 1024,
                static_cast<long long>(pieceSize));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("head read", "headInSmallPieces", "headInOnePiece");
    return 0;
}
