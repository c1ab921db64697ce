#pragma once

#include "playback/subtitle_cue.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The subtitles of the lesson that plays: its cues, the status line of the control layer,
// the student's on/off switch and the text of the cue under the position.
class SubtitleTrack : public QObject
{
    Q_OBJECT
    // "" when the lesson has no subtitles, else "字幕 N 条", "字幕未解析", "字幕加载失败" or
    // the reason the fetch gave up (too slow, too large).
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY onChanged)
    // The switch's label, "字幕开" or "字幕关".
    Q_PROPERTY(QString switchLabel READ switchLabel NOTIFY onChanged)
    // Shown over the video as plain text; "" while off, while nothing plays and between cues.
    Q_PROPERTY(QString cueText READ cueText NOTIFY cueTextChanged)
public:
    // Gives the cues of a subtitle address; throws when the file cannot be read.
    using Fetch = std::function<QCoro::Task<QList<SubtitleCue>>(QString address)>;

    explicit SubtitleTrack(Fetch fetch, QObject *parent = nullptr);

    QString status() const { return m_status; }
    bool isOn() const { return m_on; }
    void setOn(bool on);
    Q_INVOKABLE void toggle() { setOn(!m_on); }
    QString switchLabel() const;
    QString cueText() const { return m_cueText; }
    // The lesson's cues in time order; empty without subtitles.
    const QList<SubtitleCue> &cues() const { return m_cues; }
    // The position the engine last reported; none while nothing plays.
    std::optional<std::chrono::microseconds> position() const { return m_position; }

    // Loads the subtitles at `address` ("" for none). The result replaces the track only
    // while `stillWanted` holds afterwards; a file that cannot be read only costs the cues.
    QCoro::Task<> load(QString address, std::function<bool()> stillWanted);
    // The next lesson starts: no cues, no status.
    void clear();
    // Shows the cue at the playing position, or none while nothing plays.
    void showAt(std::optional<std::chrono::microseconds> position);

signals:
    void statusChanged();
    void onChanged();
    void cueTextChanged();
    void cuesChanged();
    // Every report of the position (the transcript follows it).
    void positionChanged();

private:
    void replace(QList<SubtitleCue> cues, const QString &status);
    void updateCueText();

    Fetch m_fetch;
    QList<SubtitleCue> m_cues;
    QString m_status;
    bool m_on = true;
    std::optional<std::chrono::microseconds> m_position;
    QString m_cueText;
};
