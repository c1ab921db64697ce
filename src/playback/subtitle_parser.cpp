#include "playback/subtitle_parser.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

using std::chrono::milliseconds;

constexpr QChar byteOrderMark(0xFEFF);
constexpr QLatin1StringView timingArrow("-->");

// Calls `visit` for every line of the text split at "\n" (the last line may be empty).
template<typename Visit>
void forEachLine(QStringView text, Visit &&visit)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', from);
        if (end < 0) {
            visit(text.mid(from));
            return;
        }
        visit(text.mid(from, end - from));
        from = end + 1;
    }
}

std::optional<int> integerOf(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Milliseconds from a fraction: its first three characters, padded on the right with "0".
std::optional<int> millisecondsOf(QStringView fraction)
{
    char16_t digits[3] = {u'0', u'0', u'0'};
    std::copy_n(fraction.utf16(), std::min<qsizetype>(fraction.size(), 3), digits);
    return integerOf(QStringView(digits, 3));
}

// Removes every span from `open` to the next `close` with at least `minInner` characters
// between them, left to right, as the expression "\{[^}]*\}" (minInner 0) or "<[^>]+>"
// (minInner 1) would, without the cost of a regular expression on every cue.
QString removeSpans(QStringView text, QChar open, QChar close, qsizetype minInner)
{
    QString kept;
    kept.reserve(text.size());
    qsizetype copiedUpTo = 0;
    qsizetype searchFrom = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, searchFrom);
        const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + 1);
        if (end < 0)
            break;
        if (end - start - 1 < minInner) { // "<>" is no tag: keep it and look further on
            searchFrom = start + 1;
            continue;
        }
        kept += text.mid(copiedUpTo, start - copiedUpTo);
        copiedUpTo = searchFrom = end + 1;
    }
    kept += text.mid(copiedUpTo);
    return kept;
}

// Adds one text line, markup stripped, unless nothing is left of it.
void appendCueLine(QString &text, QStringView line)
{
    const QString stripped = stripMarkup(line);
    if (stripped.isEmpty())
        return;
    if (!text.isEmpty())
        text += u'\n';
    text += stripped;
}

void sortByStart(QList<SubtitleCue> &cues)
{
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue &a, const SubtitleCue &b) { return a.start < b.start; });
}

// A cue when both times read and end > start and the text is not empty.
std::optional<SubtitleCue> cueOf(QStringView startText, QStringView endText, QString text)
{
    const auto start = parseTimestamp(startText);
    const auto end = parseTimestamp(endText);
    if (!start || !end || *end <= *start || text.isEmpty())
        return std::nullopt;
    return SubtitleCue{*start, *end, std::move(text)};
}

// The event field positions of an ASS Format line (or of the default event format).
struct AssFormat
{
    qsizetype start = 1;
    qsizetype end = 2;
    qsizetype text = 9;

    static AssFormat fromLine(QStringView fields)
    {
        AssFormat format{-1, -1, -1};
        qsizetype index = 0;
        for (QStringView name : fields.split(u',')) {
            name = name.trimmed();
            if (name.isEmpty())
                continue;
            const auto is = [name](const char *field) {
                return name.compare(QLatin1StringView(field), Qt::CaseInsensitive) == 0;
            };
            if (is("start") && format.start < 0)
                format.start = index;
            else if (is("end") && format.end < 0)
                format.end = index;
            else if (is("text") && format.text < 0)
                format.text = index;
            ++index;
        }
        return format;
    }
    bool complete() const { return start >= 0 && end >= 0 && text >= 0; }
};

// One Dialogue line (without its "Dialogue:" prefix): split at "," into at most text + 1
// pieces, the last keeping further commas.
std::optional<SubtitleCue> assEvent(QStringView fields, const AssFormat &format)
{
    if (!format.complete() || format.start > format.text || format.end > format.text)
        return std::nullopt;
    QVarLengthArray<QStringView, 12> pieces;
    qsizetype from = 0;
    while (pieces.size() < format.text) {
        const qsizetype comma = fields.indexOf(u',', from);
        if (comma < 0)
            return std::nullopt; // fewer pieces than the text field needs
        pieces.append(fields.mid(from, comma - from).trimmed());
        from = comma + 1;
    }
    pieces.append(fields.mid(from).trimmed());
    return cueOf(pieces[format.start], pieces[format.end], cleanAssText(pieces[format.text]));
}

// One block of a WebVTT or SRT file: counter or identifier lines, the timing line, the text.
std::optional<SubtitleCue> blockCue(QStringView block)
{
    QVarLengthArray<QStringView, 8> lines;
    forEachLine(block, [&lines](QStringView line) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    });
    // Needs a timing line and a line after it; a WEBVTT header, NOTE, STYLE or REGION block
    // has no timing line, so this skips it too.
    const auto timing = std::find_if(lines.begin(), lines.end(),
                                     [](QStringView line) { return line.contains(timingArrow); });
    if (timing == lines.end() || timing + 1 == lines.end())
        return std::nullopt;
    const qsizetype arrow = timing->indexOf(timingArrow);
    const QStringView afterArrow = timing->mid(arrow + timingArrow.size());
    const qsizetype nextArrow = afterArrow.indexOf(timingArrow);
    QString text;
    for (auto line = timing + 1; line != lines.end(); ++line)
        appendCueLine(text, *line);
    return cueOf(timing->left(arrow), nextArrow < 0 ? afterArrow : afterArrow.left(nextArrow),
                 std::move(text));
}

} // namespace

QList<SubtitleCue> parseSubtitles(const QString &text)
{
    QString normalised = text;
    if (normalised.contains(byteOrderMark))
        normalised.remove(byteOrderMark);
    if (normalised.contains(u'\r')) {
        normalised.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
        normalised.replace(u'\r', u'\n');
    }
    // Only a line beginning with "Dialogue:" gives an ASS cue; without one the ASS pass is moot.
    if (normalised.contains(QLatin1StringView("Dialogue:"))) {
        QList<SubtitleCue> cues = parseAss(normalised);
        if (!cues.isEmpty())
            return cues;
    }
    return parseBlocks(normalised);
}

QList<SubtitleCue> parseAss(QStringView text)
{
    static constexpr QLatin1StringView formatPrefix("Format:");
    static constexpr QLatin1StringView dialoguePrefix("Dialogue:");
    QList<SubtitleCue> cues;
    AssFormat format;
    forEachLine(text, [&](QStringView line) {
        line = line.trimmed();
        if (line.startsWith(formatPrefix)) {
            format = AssFormat::fromLine(line.mid(formatPrefix.size()));
        } else if (line.startsWith(dialoguePrefix)) {
            if (auto cue = assEvent(line.mid(dialoguePrefix.size()), format))
                cues.append(std::move(*cue));
        }
    });
    sortByStart(cues);
    return cues;
}

QList<SubtitleCue> parseBlocks(QStringView text)
{
    // Blocks are separated by runs of two or more line feeds, that is by empty lines.
    QList<SubtitleCue> cues;
    qsizetype blockStart = 0;
    qsizetype from = 0;
    const auto takeBlock = [&](qsizetype blockEnd) {
        if (blockEnd > blockStart) {
            if (auto cue = blockCue(text.mid(blockStart, blockEnd - blockStart)))
                cues.append(std::move(*cue));
        }
    };
    for (;;) {
        const qsizetype separator = text.indexOf(QLatin1StringView("\n\n"), from);
        if (separator < 0)
            break;
        takeBlock(separator);
        blockStart = from = separator + 2;
    }
    takeBlock(text.size());
    sortByStart(cues);
    return cues;
}

std::optional<milliseconds> parseTimestamp(QStringView text)
{
    text = text.trimmed();
    QString withoutMarks;
    if (text.contains(byteOrderMark)) {
        withoutMarks = text.toString().remove(byteOrderMark);
        text = QStringView(withoutMarks).trimmed();
    }
    const auto space = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    text = text.first(space - text.begin());

    // Two or three parts: minutes:seconds or hours:minutes:seconds.
    const qsizetype firstColon = text.indexOf(u':');
    const qsizetype secondColon = firstColon < 0 ? -1 : text.indexOf(u':', firstColon + 1);
    if (firstColon < 0 || (secondColon >= 0 && text.indexOf(u':', secondColon + 1) >= 0))
        return std::nullopt;
    const bool withHours = secondColon >= 0;
    const QStringView hoursText = withHours ? text.first(firstColon) : QStringView();
    const QStringView minutesText = withHours ? text.mid(firstColon + 1, secondColon - firstColon - 1)
                                              : text.first(firstColon);
    const QStringView last = text.mid((withHours ? secondColon : firstColon) + 1);
    // SRT writes a comma before the fraction where WebVTT and ASS write a full stop.
    const auto separator = std::find_if(last.begin(), last.end(),
                                        [](QChar c) { return c == u'.' || c == u','; });
    const qsizetype secondsLength = separator - last.begin();
    QStringView fraction = separator == last.end() ? QStringView() : last.mid(secondsLength + 1);
    const auto fractionEnd = std::find_if(fraction.begin(), fraction.end(),
                                          [](QChar c) { return c == u'.' || c == u','; });
    fraction = fraction.first(fractionEnd - fraction.begin());

    const auto seconds = integerOf(last.first(secondsLength));
    const auto millis = millisecondsOf(fraction);
    const auto minutes = integerOf(minutesText);
    const auto hours = withHours ? integerOf(hoursText) : std::optional<int>(0);
    if (!seconds || !millis || !minutes || !hours)
        return std::nullopt;
    return milliseconds(qint64(*hours) * 3'600'000 + qint64(*minutes) * 60'000
                        + qint64(*seconds) * 1000 + *millis);
}

QString cleanAssText(QStringView text)
{
    const QString withoutOverrides = text.contains(u'{') ? removeSpans(text, u'{', u'}', 0) : QString();
    const QStringView source = withoutOverrides.isNull() ? text : QStringView(withoutOverrides);
    QString result;
    QString line;
    const auto endLine = [&result, &line] {
        appendCueLine(result, line);
        line.clear();
    };
    // One pass: the escapes \N and \n end a line, \h is a hard space.
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == u'\\' && (next == u'N' || next == u'n')) {
            endLine();
            ++i;
        } else if (c == u'\\' && next == u'h') {
            line += u' ';
            ++i;
        } else if (c == u'\n') {
            endLine();
        } else {
            line += c;
        }
    }
    endLine();
    return result;
}

QString stripMarkup(QStringView text)
{
    if (!text.contains(u'<') && !text.contains(u'&'))
        return text.trimmed().toString();
    QString stripped = text.contains(u'<') ? removeSpans(text, u'<', u'>', 1) : text.toString();
    stripped.replace(QLatin1StringView("&nbsp;"), QLatin1StringView(" "));
    stripped.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    stripped.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    stripped.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    return stripped.trimmed();
}

QString cueTextAt(const QList<SubtitleCue> &cues, std::chrono::microseconds position)
{
    for (const SubtitleCue &cue : cues) {
        if (cue.start > position)
            break; // sorted by start: no later cue has begun
        if (position < cue.end)
            return cue.text;
    }
    return {};
}

QString subtitleStatusText(qsizetype cueCount)
{
    if (cueCount == 0)
        return QStringLiteral("字幕未解析");
    return QStringLiteral("字幕 %1 条").arg(cueCount);
}
