/*
 * Joins a study page's lesson interactions to its player, its two control layers and its two
 * flashes. Most of the behaviour lies in the constructor's connections: a lesson change reaches
 * followLesson(), requests from the stage and the full-screen layer go to separate slots, and
 * outcomes come back to the flash of the layer they belong to. The full-screen danmaku, the
 * capture and the transcript are all handed the same m_lesson, so they work on one lesson at a
 * time.
 */
#include "screens/study_interactions.h"

#include "core/message_bar.h"
#include "playback/player_engine_controller.h"
#include "playback/study_controls.h"

// Members are built in the order the header declares them, whatever the order of this list.
// m_prompt and m_playhead must be declared before m_lesson, and m_lesson before the danmaku,
// capture and transcript members that are handed it. The player is kept by reference, so it must
// outlive this object.
StudyInteractions::StudyInteractions(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_messages(deps.messages)
    , m_player(deps.player)
    , m_playhead(deps.player)
    , m_lesson({deps.backend, deps.account, deps.messages, deps.dialogs, m_prompt, deps.clock, m_playhead})
    , m_danmaku(deps.danmakuPreference)
    , m_flash(deps.clock)
    , m_fullScreenFlash(deps.clock)
    , m_fullScreenDanmaku({m_lesson, m_danmaku, *deps.controls.fullScreenLayer(), m_fullScreenFlash})
    , m_saver(deps.device, deps.clock)
    , m_capture({deps.backend, deps.account, deps.clock, deps.device, deps.messages, m_playhead, m_lesson,
                 m_saver})
    , m_transcript({deps.clock, *deps.player.subtitles(), m_playhead, m_lesson})
    , m_notesExport({deps.backend, deps.account, deps.device, deps.messages, deps.clock})
    , m_courseTitle(deps.courseTitle)
{
    connect(&m_player, &PlayerEngineController::lessonChanged, this, &StudyInteractions::followLesson);
    // The signal only reports later changes, so the lesson that is current at construction is
    // picked up by hand.
    followLesson();

    // Goes through a slot of this class and not straight to m_flash, because a failed action must
    // also reach the message bar.
    connect(&m_lesson, &LessonInteractions::flashed, this, &StudyInteractions::flashOnStudyPage);
    // The capture puts its failures in the message bar itself.
    connect(&m_capture, &LessonCapture::flashed, &m_flash, &FeedbackFlash::show);
    connect(&m_capture, &LessonCapture::fullScreenFlashed, &m_fullScreenFlash, &FeedbackFlash::show);

    PlayerControls &stage = *deps.controls.stage();
    PlayerControls &fullScreen = *deps.controls.fullScreenLayer();
    connect(&stage, &PlayerControls::snapshotRequested, &m_capture, &LessonCapture::capture);
    connect(&fullScreen, &PlayerControls::snapshotRequested, &m_capture, &LessonCapture::captureFromFullScreen);
    connect(&stage, &PlayerControls::danmakuToggleRequested, &m_danmaku, &DanmakuVisibility::toggle);
    connect(&fullScreen, &PlayerControls::danmakuToggleRequested, &m_fullScreenDanmaku,
            &FullScreenDanmaku::toggleVisible);

    FullScreenSession &session = *deps.controls.fullScreen();
    connect(&session, &FullScreenSession::opened, &m_fullScreenDanmaku, &FullScreenDanmaku::takeCopy);
    connect(&session, &FullScreenSession::left, &m_fullScreenDanmaku, &FullScreenDanmaku::release);

    // The constructor does not wait for the load. Nothing here needs its result, so the callback
    // is empty.
    QCoro::connect(m_danmaku.load(), this, [] {});
}

void StudyInteractions::sendDanmaku(const QString &text)
{
    // Trimming serves the test only: "   " is dropped, while " hi " is passed on with its spaces.
    if (!text.trimmed().isEmpty())
        m_lesson.sendDanmaku(text);
}

void StudyInteractions::exportNotes()
{
    // A list still loading would be exported half: the student waits for it.
    if (m_lesson.loading()) {
        m_messages.show(notesLoadingText);
        return;
    }
    // Title and entries are read in the same call, so they belong to the same lesson.
    QCoro::connect(m_notesExport.exportLesson(m_courseTitle, {m_lesson.lessonTitle(), m_lesson.timelineEntries()}),
                   this, [] {});
}

void StudyInteractions::followLesson()
{
    // value() gives a default record when the index lies outside the list, so a player without
    // lessons is no special case here.
    const LessonRecord lesson = m_player.lessons().value(m_player.lessonIndex());
    // Progress changes of the same lesson come through here too; they load nothing. The
    // title counts as well: a course without lessons plays a lesson without an id, which
    // the interactions hold before any lesson is shown.
    if (lesson.lessonId != m_lesson.lessonId() || lesson.title != m_lesson.lessonTitle())
        m_lesson.showLesson(lesson.lessonId, lesson.title);
}

void StudyInteractions::flashOnStudyPage(const ActionFeedback &feedback)
{
    // The flash gets each outcome. One that is not ok but has isError false stays there and does
    // not reach the message bar.
    m_flash.show(feedback);
    if (!feedback.ok && feedback.isError)
        m_messages.show(feedback.message);
}
