#pragma once

#include "playback/player_engine_controller.h"
#include "screens/study_session.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class DanmakuPreference;
class DialogService;
class ProgressQueues;

// Opens and closes the playback of lesson study pages: one StudySession (playback, controls
// and the lesson's interactions) per open page, built around the process-wide objects.
class StudyPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    // Shown by a page whose course could not be opened.
    Q_PROPERTY(QString unavailableText READ unavailableText CONSTANT)
public:
    static QString unavailableText() { return QStringLiteral("该课程暂时无法播放，请返回后重试。"); }

    // Everything a controller needs except the page itself; the engine factory is set once
    // start-up has registered the media backend.
    struct Dependencies
    {
        Clock &clock;
        BackendClient &backend;
        const AccountSummary &account;
        DeviceChannel &device;
        MessageBar &messages;
        Clipboard &clipboard;
        ProgressQueues &progressQueues;
        CatalogueStore &catalogue;
        ClassLearningHolder &classLearning;
        SecurityGuard &guard;
        const PolicyHolder &policy;
        SubtitleTrack::Fetch fetchSubtitles;
        DialogService &dialogs;
        DanmakuPreference &danmakuPreference;
    };

    explicit StudyPages(Dependencies dependencies, QObject *parent = nullptr);

    void setEngineFactory(VideoEngineFactory factory) { m_engineFactory = std::move(factory); }

    // Starts the playback of a course of the catalogue at a lesson (or the one to resume);
    // null when the catalogue has no such course.
    Q_INVOKABLE StudySession *open(const QString &courseId, const QString &lessonId = {},
                                   qint64 positionMs = 0);
    // The page went away: a final progress report is handed over and the engine released.
    Q_INVOKABLE void close(StudySession *session);

private:
    Dependencies m_deps;
    VideoEngineFactory m_engineFactory;
};
