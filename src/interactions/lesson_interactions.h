#pragma once

#include "core/json.h"
#include "interactions/action_feedback.h"
#include "interactions/discussion_model.h"
#include "interactions/timeline_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

class AccountSummary;
class BackendClient;
class Clock;
class DialogService;
class LessonPlayhead;
class MessageBar;
class TextPrompt;

// The interactions of the lesson a study page shows: danmaku texts, the timeline of notes and
// bookmarks, the discussion, the student's rating, and every post and edit with its messages.
// Lives as long as the page; after every wait a flow returns silently when the page has gone
// or the lesson has changed, so no answer lands on another lesson's lists.
class LessonInteractions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList comments READ comments NOTIFY commentsChanged)
    // What the drifting band shows: the first five comments.
    Q_PROPERTY(QStringList bandComments READ bandComments NOTIFY commentsChanged)
    Q_PROPERTY(QAbstractItemModel *timeline READ timeline CONSTANT)
    Q_PROPERTY(QAbstractItemModel *discussions READ discussions CONSTANT)
    Q_PROPERTY(int discussionCount READ discussionCount NOTIFY discussionsChanged)
    // "12 条"
    Q_PROPERTY(QString countText READ countText NOTIFY discussionsChanged)
    // The interaction chip: "互动", or "12 条互动" once there are posts.
    Q_PROPERTY(QString chipText READ chipText NOTIFY discussionsChanged)
    Q_PROPERTY(int rating READ rating NOTIFY ratingChanged)
    // "4 分", or "待提交" while not rated.
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY ratingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY lessonChanged)
public:
    enum class PostKind { Comment, Question };
    Q_ENUM(PostKind)

    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        MessageBar &messages;
        DialogService &dialogs;
        TextPrompt &prompt;
        const Clock &clock;
        LessonPlayhead &playhead;
    };

    explicit LessonInteractions(Dependencies dependencies, QObject *parent = nullptr);

    // The page shows another lesson (or the same again) and loads its interactions. The
    // lists of another lesson are emptied at once so that nothing of it can be edited.
    void showLesson(const QString &lessonId, const QString &lessonTitle);
    QCoro::Task<> load();

    QCoro::Task<ActionFeedback> postDanmaku(QString text);
    void rate(int score);
    QCoro::Task<> postDiscussion(QString text, PostKind kind);
    QCoro::Task<> saveNote(QString text);
    // A note made from a text of the lesson (a cue of the transcript) at its point: the note
    // editor opens with the text, and what the student keeps is saved as a new note there.
    QCoro::Task<> noteAt(std::chrono::milliseconds position, QString text);
    QCoro::Task<> editEntry(TimelineEntry entry);
    QCoro::Task<> deleteEntry(TimelineEntry entry);
    void jumpTo(const TimelineEntry &entry);
    // Puts an entry just stored for the lesson shown into its timeline, in position order.
    void addTimelineEntry(const TimelineEntry &entry);

    // The same operations for the views, by timeline row; each result that the page flashes
    // comes through `flashed`.
    Q_INVOKABLE void sendDanmaku(const QString &text);
    Q_INVOKABLE void rateLesson(int score) { rate(score); }
    Q_INVOKABLE void post(const QString &text, PostKind kind);
    Q_INVOKABLE void addNote(const QString &text);
    void noteFrom(std::chrono::milliseconds position, const QString &text);
    Q_INVOKABLE void editAt(int row);
    Q_INVOKABLE void deleteAt(int row);
    Q_INVOKABLE void jumpToAt(int row);

    QString lessonId() const { return m_lessonId; }
    QString lessonTitle() const { return m_lessonTitle; }
    QStringList comments() const { return m_comments; }
    QStringList bandComments() const { return m_comments.mid(0, 5); }
    TimelineModel *timeline() { return &m_timeline; }
    DiscussionModel *discussions() { return &m_discussions; }
    const QList<TimelineEntry> &timelineEntries() const { return m_timeline.records(); }
    const QList<DiscussionEntry> &discussionEntries() const { return m_discussions.records(); }
    int discussionCount() const { return int(m_discussions.records().size()); }
    QString countText() const;
    QString chipText() const;
    int rating() const { return m_rating; }
    QString ratingText() const;
    bool loading() const { return m_loading; }
    int loadGeneration() const { return m_loadGeneration; }

signals:
    void commentsChanged();
    void discussionsChanged();
    void ratingChanged();
    void loadingChanged();
    void lessonChanged();
    // An outcome to flash over the video for a moment.
    void flashed(const ActionFeedback &feedback);
    // The outcome of `sendDanmaku` for the field that sent `text`.
    void danmakuAnswered(const QString &text, const ActionFeedback &feedback);
    // The backend stored a post or a new note: the field that still holds its text empties
    // (a field keeps its text until then, so a refused or failed send loses nothing).
    void posted(LessonInteractions::PostKind kind, const QString &text);
    void noteSaved(const QString &text);

private:
    // The account phone and the lesson are both known.
    bool canPost() const;
    // A request holding the account phone and the lesson.
    Json lessonRequest() const;
    // Sends a note (new, or `edited` with its identifier) and puts the stored one in the
    // timeline; a refusal or failure ends in the message bar.
    QCoro::Task<> storeNote(std::chrono::milliseconds position, QString text,
                            std::optional<TimelineEntry> edited);
    void clearLists();
    void setTimeline(QList<TimelineEntry> entries);
    void setRating(int rating);
    void setLoading(bool loading);

    Dependencies m_deps;
    QString m_lessonId;
    QString m_lessonTitle;
    QStringList m_comments;
    TimelineModel m_timeline;
    DiscussionModel m_discussions;
    int m_rating = 0;
    bool m_loading = false;
    int m_loadGeneration = 0;
};
