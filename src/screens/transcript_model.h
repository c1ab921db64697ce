#pragma once

#include "playback/subtitle_cue.h"
#include "screens/row_list_model.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

// The cues of the lesson as the "字幕" tab lists them, one row per cue in time order.
// Roles: timeCode ("01:05"), cueText (plain text, lines joined by "\n"), matched (the row holds
// what the student searches for).
class TranscriptModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a Transcript")
public:
    enum Role { TimeCodeRole = Qt::UserRole, CueTextRole, MatchedRole };

    explicit TranscriptModel(QObject *parent = nullptr);

    // `matched` holds one flag per cue, or none when nothing is searched.
    void show(const QList<SubtitleCue> &cues, const QList<bool> &matched);
};
