#pragma once

#include "playback/subtitle_cue.h"
#include "screens/transcript_follow.h"
#include "screens/transcript_model.h"
#include "screens/transcript_query.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Clock;
class LessonInteractions;
class LessonPlayhead;
class SubtitleTrack;

// The "字幕" tab of a study page: the lesson's cues as a list that follows the lesson (the
// spoken cue highlighted and kept in view, unless the student scrolls away), a search that
// steps through the cues holding a text, a click on a cue that seeks there through the
// page's seek loop, and a note made from a cue at its time.
class Transcript : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a StudyInteractions")
    // The lesson has cues: only then does the page show the tab.
    Q_PROPERTY(bool available READ available NOTIFY cuesChanged)
    Q_PROPERTY(TranscriptModel *cues READ cues CONSTANT)
    // The row of the cue being spoken (the last one started at the position); -1 before the
    // first cue.
    Q_PROPERTY(int spokenRow READ spokenRow NOTIFY spokenRowChanged)
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY searchChanged)
    // The match brought into view; -1 while there is none.
    Q_PROPERTY(int matchRow READ matchRow NOTIFY searchChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY searchChanged)
    // "第 2/7 处", "没有找到", or "" while nothing is searched.
    Q_PROPERTY(QString matchText READ matchText NOTIFY searchChanged)
public:
    static inline const QString noMatchText = QStringLiteral("没有找到");

    struct Dependencies
    {
        Clock &clock;
        const SubtitleTrack &subtitles;
        LessonPlayhead &playhead;
        LessonInteractions &interactions;
    };

    explicit Transcript(Dependencies dependencies, QObject *parent = nullptr);

    bool available() const { return !m_cues.isEmpty(); }
    TranscriptModel *cues() { return &m_model; }
    int spokenRow() const { return m_spokenRow; }
    bool following() const { return m_follow.following(); }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int matchRow() const { return m_matchIndex < 0 ? -1 : m_matches.at(m_matchIndex); }
    int matchCount() const { return int(m_matches.size()); }
    QString matchText() const;

    // The student scrolled the list: it stops following for a while.
    Q_INVOKABLE void studentScrolled() { m_follow.pause(); }
    // "回到当前字幕": follows again and brings the spoken cue into view.
    Q_INVOKABLE void followNow();
    // Brings the next (or previous) match into view, round the end of the list.
    Q_INVOKABLE void nextMatch() { stepMatch(+1); }
    Q_INVOKABLE void previousMatch() { stepMatch(-1); }
    // A click on a cue: the lesson goes to its start and the list follows again.
    Q_INVOKABLE void seekTo(int row);
    // "记为笔记": the note editor opens with the cue's text, saved at the cue's start.
    Q_INVOKABLE void noteFrom(int row);

signals:
    void cuesChanged();
    void spokenRowChanged();
    void followingChanged();
    void searchChanged();
    // The list should bring this row into view.
    void scrollRequested(int row);

private:
    void onCuesChanged();
    // Following again brings the spoken cue back into view.
    void onFollowingChanged();
    void onPositionChanged();
    void setSpokenRow(int row);
    // Marks the rows holding the query and picks the first match.
    void search();
    void stepMatch(int step);
    void showMatch(int index);
    const QList<QString> &foldedTexts();

    Dependencies m_deps;
    TranscriptModel m_model;
    TranscriptFollow m_follow;
    QList<SubtitleCue> m_cues;
    // The cues' texts as the query compares them, made at the first search of a lesson.
    QList<QString> m_folded;
    int m_spokenRow = -1;
    QString m_query;
    QList<int> m_matches;
    int m_matchIndex = -1;
};
