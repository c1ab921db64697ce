// The subtitle parsers (ASS/SSA, WebVTT, SRT) on any text, with the promises their callers
// build on: cues sorted by start, each ending after it starts, never an empty text.
#include "fuzz_input.h"

#include "playback/subtitle_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(inputBytes(data, size));
    const QList<SubtitleCue> cues = parseSubtitles(text);
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const SubtitleCue &cue = cues[i];
        if (cue.end <= cue.start || cue.text.isEmpty())
            qFatal("a cue without time or text");
        if (i > 0 && cues[i - 1].start > cue.start)
            qFatal("cues out of order");
        cueTextAt(cues, cue.start);
    }
    cueTextAt(cues, std::chrono::microseconds(text.size()));
    parseAss(text);
    parseBlocks(text);
    parseTimestamp(text);
    cleanAssText(text);
    stripMarkup(text);
    return 0;
}
