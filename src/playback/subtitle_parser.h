#pragma once

#include "playback/subtitle_cue.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <chrono>
#include <optional>

// Subtitle files (ASS/SSA, WebVTT, SRT) into cues sorted by start. Parsing never fails: a
// malformed block or line is skipped on its own, never the whole file.

// Removes byte-order marks, turns CRLF and CR into LF, then takes the ASS events when there
// are any, else the WebVTT/SRT blocks.
QList<SubtitleCue> parseSubtitles(const QString &text);

// The Dialogue lines of an ASS/SSA file, read through the last Format line before each.
QList<SubtitleCue> parseAss(QStringView text);

// The cue blocks of a WebVTT or SRT file (blocks separated by empty lines).
QList<SubtitleCue> parseBlocks(QStringView text);

// "h:mm:ss.fff", "mm:ss.fff" or with a comma before the fraction; anything after the first
// white space is ignored. The fraction is read as milliseconds from its first three digits,
// padded on the right ("5" is 500 ms, "1234" is 123 ms). nullopt when malformed.
std::optional<std::chrono::milliseconds> parseTimestamp(QStringView text);

// ASS dialogue text: override blocks removed, \N and \n as line feeds, \h as a space, then
// every line through stripMarkup, empty lines dropped.
QString cleanAssText(QStringView text);

// Removes HTML-like tags, decodes &nbsp; &amp; &lt; &gt; (in this order) and trims.
QString stripMarkup(QStringView text);

// The text of the first cue (by start) that covers the position, or "".
QString cueTextAt(const QList<SubtitleCue> &cues, std::chrono::microseconds position);

// The subtitle status line: "字幕 N 条", or "字幕未解析" when the file gave no cue.
QString subtitleStatusText(qsizetype cueCount);
// The subtitle status line when the file could not be read.
inline const QString subtitleLoadFailedText = QStringLiteral("字幕加载失败");
