import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// The lesson study page: the player stage and the side panel, in one row from 860 logical
// pixels on (13 : 9) and in one column below. Opens the course's study session when created
// and hands it back when destroyed; back and the system back leave through the playback,
// which records the final progress before the page closes.
Page {
    id: page
    objectName: "studyPage"

    required property AppServices services
    required property string courseId
    // Where the learning archive opens the course; empty and 0 for the lesson to resume.
    property string initialLessonId: ""
    property real initialPositionMs: 0
    // Null when the course cannot be played.
    property StudySession session: null
    readonly property PlayerEngineController controller: session ? session.player : null
    readonly property bool wide: width >= 860
    readonly property bool fullScreenOpen: session !== null && session.controls.fullScreen.open

    // The page is done and its host should take it away.
    signal closed()

    // The interaction chip asks for the sheet of the lesson's discussion.
    signal interactionsRequested()

    function goBack() {
        if (controller)
            controller.requestLeave()
        else
            closed()
    }

    Component.onCompleted: session = services.studyPages.open(courseId, initialLessonId, initialPositionMs)
    Component.onDestruction: {
        if (session)
            services.studyPages.close(session)
    }

    Connections {
        target: page.controller
        function onCloseRequested() { page.closed() }
    }

    focus: true
    font.family: Theme.fontFamily
    Material.accent: Theme.gold
    background: Rectangle { color: Theme.page }

    // Keys go to the full-screen page while it is open, else to the stage; Escape and the
    // system back leave the page.
    Keys.onPressed: event => {
        if (!page.session)
            return
        if (page.fullScreenOpen) {
            event.accepted = page.session.controls.fullScreenLayer.handleKey(event.key)
        } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            page.goBack()
        } else {
            event.accepted = page.session.controls.stage.handleKey(event.key)
        }
    }
    // A click on the video or its buttons leaves the keyboard with the page.
    onFullScreenOpenChanged: forceActiveFocus()

    // Without a session: the course cannot be opened.
    Column {
        objectName: "studyUnavailable"
        visible: page.session === null
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 48)
        spacing: 16
        PlainLabel {
            objectName: "studyUnavailableText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.services.studyPages.unavailableText
            color: Theme.ink
            font.pixelSize: 15
        }
        PillButton {
            objectName: "studyUnavailableBack"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "返回"
            onClicked: page.closed()
        }
    }

    Loader {
        id: bodyLoader
        objectName: "studyBody"
        anchors.fill: parent
        anchors.margins: 16
        active: page.session !== null
        // The loaded components read the page by its id.
        // qmllint disable unqualified
        sourceComponent: Item {
            id: body
            readonly property real gap: 16
            readonly property real bottomInset: page.wide ? 7 : 8
            // Wide: the stage card takes 13 parts of the width, as high as its picture needs
            // within the page, with the lesson card under it. Narrow: the stage on top in at
            // most half the height, so that the panel below keeps room for its tabs' contents.
            readonly property real cardWidth: page.wide ? (width - gap) * 13 / 22 : width
            readonly property real heightForArea: (page.wide ? height - nowPlaying.implicitHeight - gap : height * 0.5)
                                                  - 14 - bottomInset
            readonly property real areaHeight: Math.max(0, Math.min((cardWidth - 28) * 9 / 16, heightForArea))

            Rectangle {
                id: stageCard
                objectName: "stageCard"
                width: body.cardWidth
                height: body.areaHeight + 14 + body.bottomInset
                radius: 20
                color: "#14110D"

                PlayerStage {
                    x: (parent.width - width) / 2
                    y: 14
                    width: body.areaHeight * 16 / 9
                    height: body.areaHeight
                    services: page.services
                    session: page.session
                    wide: page.wide
                    videoHost: page.fullScreenOpen && fullScreenLoader.item ? fullScreenLoader.item.videoArea : null
                    onBackRequested: page.goBack()
                    onInteractionsRequested: page.interactionsRequested()
                }
            }

            NowPlayingCard {
                id: nowPlaying
                visible: page.wide
                y: stageCard.height + body.gap
                width: body.cardWidth
                height: implicitHeight
                session: page.session
            }

            StudySidePanel {
                x: page.wide ? body.cardWidth + body.gap : 0
                y: page.wide ? 0 : stageCard.height + body.gap
                width: page.wide ? body.width - x : body.width
                height: page.wide ? body.height : body.height - y
                session: page.session
            }

            SpeedSheet {
                x: -16
                y: -16
                width: page.width
                height: page.height
                controls: page.session.controls.stage
                choices: page.session.player.rate.choices
                keyTarget: page
            }
        }
    }

    // qmllint enable unqualified

    Loader {
        id: fullScreenLoader
        objectName: "fullScreenLoader"
        anchors.fill: parent
        z: 10
        active: page.fullScreenOpen
        // qmllint disable unqualified
        sourceComponent: FullScreenPlayer {
            keyTarget: page
            services: page.services
            session: page.session
        }
        // qmllint enable unqualified
    }

    // The page's dialogs over both the page and its full-screen page: the interactions
    // sheet, the editor of notes and bookmarks, and the capture dialogs.
    Loader {
        id: dialogsLoader
        objectName: "studyDialogs"
        anchors.fill: parent
        active: page.session !== null
        // qmllint disable unqualified
        sourceComponent: Item {
            Connections {
                target: page
                function onInteractionsRequested() { sheet.open() }
            }
            InteractionsSheet {
                id: sheet
                interactions: page.session.interactions.lesson
                onClosed: page.forceActiveFocus()
            }
            TextPromptDialog {
                prompt: page.session.interactions.prompt
                onClosed: page.forceActiveFocus()
            }
            CaptureDialogs {
                capture: page.session.interactions.capture
            }
        }
        // qmllint enable unqualified
    }
}
