pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The full-screen page over the study page. It shows the same engine instance (the one
// video surface moves here), so playback goes on without a break; its control layer fades
// in and out and hides by itself while the lesson plays. F, Escape, the back and the exit
// buttons leave it.
Rectangle {
    id: page
    objectName: "fullScreenPage"

    required property AppServices services
    required property StudySession session
    readonly property PlayerEngineController player: session.player
    readonly property PlayerControls controls: session.controls.fullScreenLayer
    // The page's own copy of the danmaku and its input bar.
    readonly property FullScreenDanmaku danmaku: session.interactions.fullScreenDanmaku
    // Where the study page puts the video surface.
    readonly property Item videoArea: videoArea
    property bool scheduleOpen: false
    // The item that handles the page's keys.
    property Item keyTarget: null

    color: "black"

    Item {
        id: videoArea
        objectName: "fullScreenVideoArea"
        anchors.fill: parent
    }
    PlainLabel {
        anchors.centerIn: parent
        visible: !page.player.ready
        text: page.player.hasError ? page.player.errorText : "正在加载安全播放源"
        color: Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 15
    }

    BrightnessVeil {
        anchors.fill: parent
        picture: page.session.controls.picture
    }

    WatermarkOverlay {
        anchors.fill: parent
        policy: page.services.policyHolder ? page.services.policyHolder.policy : undefined
        textSource: page.services.watermarkText
        // The identity badge only while the controls are hidden.
        badgeAllowed: !page.controls.visible
    }

    PlainLabel {
        objectName: "fullScreenCue"
        visible: page.player.subtitles.on && text !== ""
        text: page.player.subtitles.cueText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.controls.visible ? 120 : 36
        width: Math.min(implicitWidth, 820, parent.width - 160)
        leftPadding: 14
        rightPadding: 14
        topPadding: 6
        bottomPadding: 6
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        font.pixelSize: 20
        font.bold: true
        background: Rectangle { radius: 8; color: Qt.rgba(0, 0, 0, 0.62) }
    }

    // The page's copy of the danmaku, 40 from the sides and 84 from the top.
    DanmakuBand {
        objectName: "fullScreenDanmakuBand"
        visible: page.danmaku.visible && comments.length > 0
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 40; rightMargin: 40; topMargin: 84 }
        comments: page.danmaku.comments
    }

    VideoGestureArea {
        objectName: "fullScreenGestures"
        anchors.fill: parent
        controls: page.controls
        zoneShare: 1 / 3
        doubleTapAnywhere: false
        zonesActive: page.player.ready
    }

    GestureHintPill {
        anchors.centerIn: parent
        hint: page.controls.hint
    }

    VideoChipButton {
        objectName: "fullScreenSpeedChip"
        visible: page.session.controls.boost.boosting
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.top: parent.top
        anchors.topMargin: 88
        fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.9)
        text: page.session.controls.boost.chipText
        onClicked: page.controls.openSpeedMenu()
    }

    // The control layer: fades over 180 ms and takes no input while hidden.
    Item {
        id: layer
        objectName: "fullScreenControls"
        anchors.fill: parent
        opacity: page.controls.visible ? 1 : 0
        visible: opacity > 0
        enabled: page.controls.visible
        Behavior on opacity { NumberAnimation { duration: 180 } }

        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 110
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.66) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 150
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.76) }
            }
        }

        RowLayout {
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12
            RoundIconButton {
                objectName: "fullScreenBackButton"
                glyph: Theme.glyphBack
                name: "退出全屏"
                onClicked: page.controls.toggleFullScreen()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "fullScreenCourseTitle"
                    Layout.fillWidth: true
                    text: page.session.panel.courseTitle
                    color: "white"
                    font.pixelSize: 17
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainLabel {
                    objectName: "fullScreenLessonLine"
                    Layout.fillWidth: true
                    text: page.session.panel.courseLabel !== "" ? page.session.panel.courseLabel + " · " + page.player.lessonTitle
                                                                : page.player.lessonTitle
                    color: Qt.rgba(1, 1, 1, 0.74)
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Chip {
                objectName: "fullScreenSourceStatus"
                visible: text !== ""
                text: page.player.sourceStatusLabel
                fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.22)
                outline: Theme.gold
                textColor: "#E9D3A6"
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 36
            VideoChipButton {
                objectName: "fullScreenBackwardButton"
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 44
                text: page.player.seek.backwardLabel
                Accessible.name: page.player.seek.backwardName
                onClicked: page.controls.stepBackward()
            }
            RoundIconButton {
                objectName: "fullScreenPlayButton"
                diameter: 76
                glyph: page.player.playing ? Theme.glyphPause : Theme.glyphPlay
                name: page.player.playPauseLabel
                property bool boosting: false
                onClicked: page.controls.togglePlay()
                onPressAndHold: { boosting = true; page.controls.pressBoost() }
                onReleased: if (boosting) { boosting = false; page.controls.releaseBoost() }
                onCanceled: if (boosting) { boosting = false; page.controls.releaseBoost() }
            }
            VideoChipButton {
                objectName: "fullScreenForwardButton"
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 44
                text: page.player.seek.forwardLabel
                Accessible.name: page.player.seek.forwardName
                onClicked: page.controls.stepForward()
            }
        }

        Flow {
            objectName: "fullScreenMorePanel"
            visible: page.controls.pinned
            anchors { right: parent.right; bottom: bar.top; rightMargin: 20; bottomMargin: 12 }
            width: Math.min(parent.width - 40, 420)
            layoutDirection: Qt.RightToLeft
            spacing: 8
            VideoChipButton {
                text: page.session.controls.picture.qualityLabel
                Accessible.name: "清晰度 " + text
                onClicked: page.controls.cycleQuality()
            }
            VideoChipButton {
                text: page.player.rate.label
                Accessible.name: "倍速 " + text
                onClicked: page.controls.openSpeedMenu()
            }
            VideoChipButton {
                text: page.player.subtitles.switchLabel
                onClicked: page.controls.toggleSubtitles()
            }
            VideoChipButton {
                objectName: "fullScreenDanmakuChip"
                text: page.danmaku.visibilityLabel
                onClicked: page.danmaku.toggleVisible()
            }
        }

        FullScreenDanmakuBar {
            visible: page.danmaku.barOpen && page.danmaku.visible
            danmaku: page.danmaku
            keyTarget: page.keyTarget
        }

        ControlBar {
            id: bar
            objectName: "fullScreenControlBar"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 20; bottomMargin: 14 }
            player: page.player
            controls: page.controls
            moreLabel: page.controls.moreLabel
            onMoreClicked: page.controls.toggleMorePanel()

            VideoChipButton {
                objectName: "danmakuBarButton"
                text: page.danmaku.barLabel
                onClicked: page.danmaku.toggleBar()
            }
            VideoChipButton {
                objectName: "scheduleButton"
                text: page.scheduleOpen ? "收起课表" : "课表"
                onClicked: {
                    page.scheduleOpen = !page.scheduleOpen
                    page.controls.noteInteraction()
                }
            }
            RoundIconButton {
                objectName: "exitFullScreenButton"
                diameter: 32
                glyph: Theme.glyphFullScreenExit
                name: "退出全屏"
                onClicked: page.controls.toggleFullScreen()
            }
        }
    }

    // The lesson schedule: another lesson plays in place.
    Rectangle {
        objectName: "schedulePanel"
        visible: page.scheduleOpen
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 20; bottomMargin: 120; topMargin: 80 }
        width: Math.min(360, parent.width * 0.4)
        radius: 16
        color: Theme.card
        LessonListTab {
            anchors.fill: parent
            anchors.margins: 12
            session: page.session
            courseTools: false
        }
    }

    FeedbackFlashView {
        anchors.centerIn: parent
        flash: page.session.interactions.fullScreenFlash
    }

    SpeedSheet {
        anchors.fill: parent
        controls: page.controls
        choices: page.player.rate.choices
        keyTarget: page.keyTarget
    }
}
