/*
 * Turns cues and match flags into keyed rows and hands them to the base class as one whole list.
 */
#include "screens/transcript_model.h"

#include "core/time_code.h"

#include <chrono>

// The names stand in the order of the Role enum and of the values that show() puts in each row.
TranscriptModel::TranscriptModel(QObject *parent)
    : RowListModel({"timeCode", "cueText", "matched"}, parent)
{
}

void TranscriptModel::show(const QList<SubtitleCue> &cues, const QList<bool> &matched)
{
    QList<Row> rows;
    rows.reserve(cues.size());
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const SubtitleCue &cue = cues.at(index);
        // Only the time code uses milliseconds; the key keeps the start's own unit, so a count of
        // 1000 in row 1 gives "1000#1".
        const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(cue.start);
        // Cues may share a start: the row number keeps their keys apart.
        rows.append({QStringLiteral("%1#%2").arg(cue.start.count()).arg(index),
                     {timeCode(start), cue.text, matched.value(index, false)}});
    }
    replaceRows(rows);
}
