#pragma once

#include "interactions/danmaku_visibility.h"
#include "interactions/capture_picture_saver.h"
#include "interactions/feedback_flash.h"
#include "interactions/lesson_capture.h"
#include "interactions/lesson_interactions.h"
#include "interactions/notes_export.h"
#include "interactions/text_prompt.h"
#include "screens/controller_capture_player.h"
#include "screens/full_screen_danmaku.h"
#include "screens/transcript.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class DanmakuPreference;
class StudyControls;

// What a study page does with its lesson besides playing it: the danmaku, the discussion,
// the notes and bookmarks, the rating, the capture and the transcript, with the flashes over
// the video of the page and of its full-screen page. Follows the page's lesson: each lesson
// change loads that lesson's interactions.
class StudyInteractions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a StudySession")
    Q_PROPERTY(LessonInteractions *lesson READ lesson CONSTANT)
    Q_PROPERTY(DanmakuVisibility *danmaku READ danmaku CONSTANT)
    Q_PROPERTY(FullScreenDanmaku *fullScreenDanmaku READ fullScreenDanmaku CONSTANT)
    Q_PROPERTY(FeedbackFlash *flash READ flash CONSTANT)
    Q_PROPERTY(FeedbackFlash *fullScreenFlash READ fullScreenFlash CONSTANT)
    Q_PROPERTY(TextPrompt *prompt READ prompt CONSTANT)
    Q_PROPERTY(LessonCapture *capture READ capture CONSTANT)
    Q_PROPERTY(Transcript *transcript READ transcript CONSTANT)
    Q_PROPERTY(NotesExport *notesExport READ notesExport CONSTANT)
public:
    static inline const QString notesLoadingText = QStringLiteral("笔记还在加载，请稍后再导出");

    struct Dependencies
    {
        BackendClient &backend;
        const AccountSummary &account;
        Clock &clock;
        DeviceChannel &device;
        MessageBar &messages;
        DialogService &dialogs;
        DanmakuPreference &danmakuPreference; // process-wide
        PlayerEngineController &player;
        StudyControls &controls;
        QString courseTitle; // the heading of exported notes
    };

    explicit StudyInteractions(Dependencies dependencies, QObject *parent = nullptr);

    // The inline danmaku row's "发送": an empty text is ignored; the row clears its field on
    // `LessonInteractions::danmakuAnswered`.
    Q_INVOKABLE void sendDanmaku(const QString &text);
    // "导出笔记" of the notes tab: the lesson's notes and bookmarks as the tab lists them.
    Q_INVOKABLE void exportNotes();

    LessonInteractions *lesson() { return &m_lesson; }
    DanmakuVisibility *danmaku() { return &m_danmaku; }
    FullScreenDanmaku *fullScreenDanmaku() { return &m_fullScreenDanmaku; }
    FeedbackFlash *flash() { return &m_flash; }
    FeedbackFlash *fullScreenFlash() { return &m_fullScreenFlash; }
    TextPrompt *prompt() { return &m_prompt; }
    LessonCapture *capture() { return &m_capture; }
    Transcript *transcript() { return &m_transcript; }
    NotesExport *notesExport() { return &m_notesExport; }

private:
    // The page's lesson changed: another lesson's interactions load.
    void followLesson();
    // Flashes an outcome on the study page; a failure also goes to the message bar.
    void flashOnStudyPage(const ActionFeedback &feedback);

    MessageBar &m_messages;
    PlayerEngineController &m_player;
    ControllerCapturePlayer m_playhead;
    TextPrompt m_prompt;
    LessonInteractions m_lesson;
    DanmakuVisibility m_danmaku;
    FeedbackFlash m_flash;
    FeedbackFlash m_fullScreenFlash;
    FullScreenDanmaku m_fullScreenDanmaku;
    CapturePictureSaver m_saver;
    LessonCapture m_capture;
    Transcript m_transcript;
    NotesExport m_notesExport;
    QString m_courseTitle;
};
