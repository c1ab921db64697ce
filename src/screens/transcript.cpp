/*
 * Keeps a copy of the lesson's cues and relates it to the playback position, the search and the
 * scrolling. The spoken row, the matches and the scroll requests are all indexes into m_cues, so a
 * new cue list resets or recomputes them together. TranscriptFollow decides who moves the list: a
 * new spoken row scrolls it only while following, and showing a match pauses the following first.
 */
#include "screens/transcript.h"

#include "interactions/lesson_interactions.h"
#include "interactions/lesson_playhead.h"
#include "playback/subtitle_track.h"

#include <algorithm>

using std::chrono::duration_cast;
using std::chrono::milliseconds;

Transcript::Transcript(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(deps), m_follow(deps.clock)
{
    connect(&m_deps.subtitles, &SubtitleTrack::cuesChanged, this, &Transcript::onCuesChanged);
    connect(&m_deps.subtitles, &SubtitleTrack::positionChanged, this, &Transcript::onPositionChanged);
    connect(&m_follow, &TranscriptFollow::followingChanged, this, &Transcript::onFollowingChanged);
    // The track may already hold cues, for which no signal would come.
    onCuesChanged();
}

void Transcript::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    search();
    // A cleared search leaves no match to look at, so the list returns to the spoken cue.
    if (TranscriptQuery(query).isEmpty())
        followNow();
}

QString Transcript::matchText() const
{
    if (TranscriptQuery(m_query).isEmpty())
        return {};
    if (m_matches.isEmpty())
        return noMatchText;
    return QStringLiteral("第 %1/%2 处").arg(m_matchIndex + 1).arg(m_matches.size());
}

void Transcript::followNow()
{
    // While following, resume() changes nothing and emits nothing, so the scroll is requested
    // here. When paused, resume() leads to onFollowingChanged(), which requests it.
    if (m_follow.following() && m_spokenRow >= 0)
        emit scrollRequested(m_spokenRow);
    m_follow.resume();
}

void Transcript::seekTo(int row)
{
    if (row < 0 || row >= m_cues.size())
        return;
    m_deps.playhead.seekTo(duration_cast<milliseconds>(m_cues.at(row).start));
    // The clicked cue is the spoken one from now on; the reports after the seek agree.
    m_spokenRow = row;
    // setSpokenRow() is bypassed: while following it would request a scroll, and followNow() would
    // then request it again.
    emit spokenRowChanged();
    followNow();
}

void Transcript::noteFrom(int row)
{
    if (row < 0 || row >= m_cues.size())
        return;
    const SubtitleCue &cue = m_cues.at(row);
    m_deps.interactions.noteFrom(duration_cast<milliseconds>(cue.start), cue.text);
}

void Transcript::onFollowingChanged()
{
    emit followingChanged();
    if (m_follow.following() && m_spokenRow >= 0)
        emit scrollRequested(m_spokenRow);
}

void Transcript::onCuesChanged()
{
    m_cues = m_deps.subtitles.cues();
    // foldedTexts() rebuilds only when the sizes differ, so without this a new list of equal
    // length would be searched by the old texts.
    m_folded.clear();
    // Reset before resume(), whose signal would otherwise request a scroll to a row of the old
    // list.
    m_spokenRow = -1;
    m_follow.resume();
    // The query outlives the lesson. If the new cues hold a match, this pauses the following
    // again.
    search();
    emit cuesChanged();
    emit spokenRowChanged();
}

void Transcript::onPositionChanged()
{
    const auto position = m_deps.subtitles.position();
    if (!position)
        return;
    // Finds the first cue that starts after the position; the one before it is spoken. This needs
    // cues sorted by start. With starts at 0, 4 and 9 s, position 5 s finds row 2 and gives 1; a
    // position before the first start gives -1.
    const auto after = std::upper_bound(m_cues.cbegin(), m_cues.cend(), *position,
                                        [](auto p, const SubtitleCue &cue) { return p < cue.start; });
    setSpokenRow(int(after - m_cues.cbegin()) - 1);
}

void Transcript::setSpokenRow(int row)
{
    if (m_spokenRow == row)
        return;
    m_spokenRow = row;
    emit spokenRowChanged();
    if (m_follow.following() && row >= 0)
        emit scrollRequested(row);
}

void Transcript::search()
{
    const TranscriptQuery query(m_query);
    // Stays empty when nothing is searched; the model takes a missing flag as false.
    QList<bool> matched;
    m_matches.clear();
    if (!query.isEmpty()) {
        const QList<QString> &texts = foldedTexts();
        matched.reserve(texts.size());
        for (qsizetype row = 0; row < texts.size(); ++row) {
            matched.append(query.matchesFolded(texts.at(row)));
            if (matched.last())
                m_matches.append(int(row));
        }
    }
    m_model.show(m_cues, matched);
    // With no match, matchRow() relies on this -1 to keep from indexing the empty list.
    m_matchIndex = -1;
    if (m_matches.isEmpty())
        emit searchChanged();
    else
        showMatch(0);
}

void Transcript::stepMatch(int step)
{
    if (m_matches.isEmpty())
        return;
    const int count = int(m_matches.size());
    // The remainder of a negative number is negative in C++, hence the added count: from match 0
    // of 7, step -1 gives -1, then 6. From match 6, step +1 gives 0.
    showMatch(((m_matchIndex + step) % count + count) % count);
}

void Transcript::showMatch(int index)
{
    m_matchIndex = index;
    emit searchChanged();
    // The student looks at the match now, not at the spoken cue.
    m_follow.pause();
    emit scrollRequested(m_matches.at(index));
}

const QList<QString> &Transcript::foldedTexts()
{
    if (m_folded.size() != m_cues.size()) {
        m_folded.clear();
        m_folded.reserve(m_cues.size());
        for (const SubtitleCue &cue : std::as_const(m_cues))
            m_folded.append(TranscriptQuery::folded(cue.text));
    }
    return m_folded;
}
