/*
 * Builds a ready-made study page for tests: a fake-backed player page, its controls and the
 * interactions on top. The constructor scripts the host and backend answers first, opens the page,
 * and then builds controls and interactions from the controller that now exists. Tests call
 * ready() before they use the lesson, and the waits run on the page's clock.
 */
#pragma once

#include "core/dialog_service.h"
#include "interactions/danmaku_preference.h"
#include "playback/player_fixture.h"
#include "playback/study_controls.h"
#include "screens/study_interactions.h"

#include <QTemporaryDir>

namespace study_fixture {

using namespace std::chrono_literals;
using namespace player_fixture;

// A study page's interactions over its playing controller and controls, with a lesson that
// has six danmaku and the preference file in a folder of its own. Lessons given `cues` come
// with a subtitle address whose file holds them.
struct Study
{
    explicit Study(const CourseRecord &record = course(), const QList<SubtitleCue> &cues = {})
    {
        // Scripted before anything is opened, so files go to the temporary folder from the start.
        page.host.answer(QStringLiteral("getApplicationDataPath"), folder.path());
        page.host.answer(QStringLiteral("getDocumentsPath"), folder.filePath(QStringLiteral("Documents")));
        if (!cues.isEmpty()) {
            page.cues = cues;
            page.script.respond(QStringLiteral("authPlayback"), [](const Json &envelope) {
                // The number follows the first character of the lesson id: "L3" gives 3.
                Json answer = authAnswer(textOf(envelope, "lessonId").mid(1).toInt());
                answer["source"]["subtitleUrl"] = "https://media.test/sub.vtt";
                return answer;
            });
        }
        page.script.answer(QStringLiteral("listLessonInteractions"),
                           Json{{"success", true},
                                {"danmaku", Json::array({{{"content", "一"}}, {{"content", "二"}}, {{"content", "三"}},
                                                         {{"content", "四"}}, {{"content", "五"}}, {{"content", "六"}}})}});
        // Must come before the two objects below, which dereference page.controller.
        page.open(record);
        controls = std::make_unique<StudyControls>(
            StudyControls::Dependencies{page.clock, *page.controller, page.policy, page.device});
        interactions = std::make_unique<StudyInteractions>(StudyInteractions::Dependencies{
            page.backend, page.account, page.clock, page.device, page.messages, dialogs, preference,
            *page.controller, *controls});
    }

    // The second wait starts only if the player became ready; false means that one of the two did
    // not finish.
    bool ready() { return page.runUntilReady() && page.clock.runUntil([&] { return !lesson().loading(); }, 5s); }
    LessonInteractions &lesson() { return *interactions->lesson(); }
    FullScreenDanmaku &fullScreen() { return *interactions->fullScreenDanmaku(); }
    PlayerControls &fullScreenLayer() { return *controls->fullScreenLayer(); }
    bool enterFullScreen()
    {
        controls->fullScreen()->requestEnter();
        return page.clock.runUntil([&] { return controls->fullScreen()->isOpen(); }, 5s);
    }
    QByteArray preferenceFile() const
    {
        QFile file(folder.filePath(QStringLiteral("learning/danmaku-visible")));
        // The marker tells a missing file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Members are destroyed in reverse order: interactions, then controls, then the page they
    // refer to, and the folder last. `preference` is built from page.device and so must stay below
    // `page`.
    QTemporaryDir folder;
    Page page;
    DialogService dialogs;
    DanmakuPreference preference{page.device};
    std::unique_ptr<StudyControls> controls;
    std::unique_ptr<StudyInteractions> interactions;
};

} // namespace study_fixture
