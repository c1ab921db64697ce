/*
 * Holds one lesson's cues and derives the visible text from them, the switch and the last reported
 * position. Loading and clearing both go through replace, and a change to any of these inputs ends
 * in updateCueText.
 */
#include "playback/subtitle_track.h"

#include "playback/playback_logging.h"
#include "playback/subtitle_fetcher.h"
#include "playback/subtitle_parser.h"

#include <QPointer>

SubtitleTrack::SubtitleTrack(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{
}

QString SubtitleTrack::switchLabel() const
{
    return m_on ? QStringLiteral("字幕开") : QStringLiteral("字幕关");
}

void SubtitleTrack::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    emit onChanged();
    updateCueText();
}

QCoro::Task<> SubtitleTrack::load(QString address, std::function<bool()> stillWanted)
{
    // The track may be destroyed while the fetch is suspended, so members are touched afterwards
    // only through this check.
    QPointer<SubtitleTrack> self(this);
    QList<SubtitleCue> cues;
    QString status;
    if (!address.isEmpty()) {
        try {
            // Only SubtitleFetchError becomes a status; another exception leaves through the task
            // and the track keeps its old content.
            cues = co_await m_fetch(address);
            status = subtitleStatusText(cues.size());
        } catch (const SubtitleFetchError &error) {
            // The message names the cause, never the signed address.
            qCInfo(lcPlaybackSubtitles) << "subtitles not loaded:" << error.what();
            status = error.statusText();
        }
    }
    if (self && stillWanted())
        replace(std::move(cues), status);
}

void SubtitleTrack::clear()
{
    replace({}, {});
}

void SubtitleTrack::showAt(std::optional<std::chrono::microseconds> position)
{
    m_position = position;
    updateCueText();
    emit positionChanged();
}

void SubtitleTrack::replace(QList<SubtitleCue> cues, const QString &status)
{
    m_cues = std::move(cues);
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
    // Must precede updateCueText, or the old lesson's position would pick a cue from the new list.
    m_position.reset(); // shown again from the next position the engine reports
    updateCueText();
    emit cuesChanged();
}

void SubtitleTrack::updateCueText()
{
    const QString text = m_on && m_position ? cueTextAt(m_cues, *m_position) : QString();
    // Positions within one cue give the same text, so they raise no signal.
    if (text == m_cueText)
        return;
    m_cueText = text;
    emit cueTextChanged();
}
