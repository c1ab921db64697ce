pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Veltrano.Ui

// The 16:9 area of the study page's player, its layers from the bottom up: the video (or
// the brand picture while not ready), the gestures, the loading or error column, the
// brightness veil, the gesture hint, the shades, the watermark, the cue, the danmaku band,
// the interaction chip, the top bar, the play button, the skip buttons, the speed chip, the subtitle
// status, the more panel and the control bar. Every text that depends on state comes from
// the session's objects.
Item {
    id: stage
    objectName: "playerStage"

    required property AppServices services
    required property StudySession session
    // The wide arrangement: skip buttons at the edges, the lesson title above the bar.
    required property bool wide
    // Where the one video surface goes while another view shows it (the full-screen page).
    property Item videoHost: null

    readonly property PlayerEngineController player: session.player
    readonly property PlayerControls controls: session.controls.stage
    readonly property StudyInteractions interactions: session.interactions
    readonly property bool controlsShown: controls.visible

    signal backRequested()
    // The interaction chip: the page opens the interactions sheet.
    signal interactionsRequested()

    clip: true

    // 1. The video at its aspect ratio, or the brand picture while nothing plays.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#1C1812" }
            GradientStop { position: 1; color: "#050403" }
        }
        Image {
            objectName: "stageBrandPicture"
            anchors.fill: parent
            visible: !stage.player.ready
            source: "qrc:/brand/logo.jpg"
            fillMode: Image.PreserveAspectCrop
            opacity: 0.08
            asynchronous: true
        }
    }
    Item {
        id: videoSlot
        anchors.fill: parent
        VideoSurface {
            id: video
            objectName: "playerVideo"
            parent: stage.videoHost ? stage.videoHost : videoSlot
            visible: stage.player.ready
            readonly property real aspect: stage.player.videoAspect
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * aspect)
            height: width / aspect
            engine: stage.player.engine
        }
    }

    // 2. The gestures over the whole area; the side zones lie between 68 from the top and
    // 92 from the bottom.
    VideoGestureArea {
        objectName: "stageGestures"
        anchors.fill: parent
        controls: stage.controls
        zoneTop: 68
        zoneBottom: 92
        zoneShare: 0.5
        zonesActive: stage.player.ready
    }

    // 3. Loading, or the failure with its ways out.
    Column {
        objectName: "stageStatusColumn"
        visible: !stage.player.ready
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 14
        BusyIndicator {
            objectName: "stageBusy"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !stage.player.hasError
            running: visible
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: stage.player.hasError
            text: Theme.glyphError
            font.family: Theme.iconFamily
            font.pixelSize: 40
            color: "#F2B8B5"
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "stageStatusText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 15
            text: stage.player.hasError ? stage.player.errorText : "正在加载安全播放源"
        }
        Flow {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, implicitWidth)
            spacing: 10
            visible: stage.player.hasError
            PillButton {
                objectName: "stageRetryButton"
                text: "重新连接播放"
                fillColor: Theme.gold
                onClicked: stage.player.retry()
            }
            PillButton {
                objectName: "stageDiagnosticsButton"
                text: "复制播放诊断"
                fillColor: Qt.rgba(1, 1, 1, 0.16)
                onClicked: stage.player.requestCopyDiagnostics()
            }
            PillButton {
                objectName: "stageUpdateButton"
                visible: stage.player.updateDownloadUrl !== ""
                text: "立即下载更新"
                fillColor: Qt.rgba(1, 1, 1, 0.16)
                onClicked: stage.player.requestOpenUpdateDownload()
            }
        }
    }

    // 4. The simulated brightness.
    BrightnessVeil {
        anchors.fill: parent
        picture: stage.session.controls.picture
    }

    // 5. The gesture hint.
    GestureHintPill {
        anchors.centerIn: parent
        hint: stage.controls.hint
    }

    // 6. The shades behind the controls.
    Rectangle {
        visible: stage.controlsShown
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 96
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.62) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        visible: stage.controlsShown
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 126
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.72) }
        }
    }

    // 7. The watermark, without the identity badge.
    WatermarkOverlay {
        anchors.fill: parent
        policy: stage.services.policyHolder ? stage.services.policyHolder.policy : undefined
        textSource: stage.services.watermarkText
        badgeAllowed: false
    }

    // 8. The subtitle cue.
    PlainLabel {
        objectName: "stageCue"
        visible: stage.player.subtitles.on && text !== ""
        text: stage.player.subtitles.cueText
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: stage.controlsShown ? 92 : 22
        width: Math.min(implicitWidth, 620, parent.width - 2 * (stage.wide ? 80 : 18))
        leftPadding: 12
        rightPadding: 12
        topPadding: 5
        bottomPadding: 5
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        font.pixelSize: 16
        font.bold: true
        background: Rectangle { radius: 8; color: Qt.rgba(0, 0, 0, 0.62) }
    }

    // 9. The danmaku lane while the band is on, in the wide arrangement while the controls
    // show: inset 16 from the sides and 78 from the top, above the control bar.
    Item {
        objectName: "danmakuLaneSlot"
        visible: stage.interactions.danmaku.visible && stage.wide && stage.controlsShown
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: parent.bottom
                  leftMargin: 16; rightMargin: 16; topMargin: 78; bottomMargin: 126 }
        DanmakuBand {
            objectName: "stageDanmakuBand"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            comments: stage.interactions.lesson.bandComments
        }
    }

    // 10. The interaction chip.
    VideoChipButton {
        id: interactionChip
        objectName: "interactionChip"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.top: parent.top
        anchors.topMargin: stage.controlsShown ? 64 : 14
        glyph: Theme.glyphForum
        text: stage.interactions.lesson.chipText
        onClicked: stage.interactionsRequested()
    }

    // 11. The top bar.
    Row {
        objectName: "stageTopBar"
        visible: stage.controlsShown
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 10
        RoundIconButton {
            objectName: "stageBackButton"
            glyph: Theme.glyphBack
            name: "返回"
            onClicked: stage.backRequested()
        }
        Column {
            width: parent.width - 2 * 40 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            PlainLabel {
                objectName: "stageCourseTitle"
                width: parent.width
                text: stage.session.panel.courseTitle
                color: "white"
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "stageCourseLabel"
                visible: text !== ""
                width: parent.width
                text: stage.session.panel.courseLabel
                color: Qt.rgba(1, 1, 1, 0.72)
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        RoundIconButton {
            objectName: "stageFullScreenButton"
            glyph: Theme.glyphFullScreen
            name: "全屏"
            onClicked: stage.controls.toggleFullScreen()
        }
    }

    // 12. The play button; a long press on it boosts the rate.
    RoundIconButton {
        objectName: "stagePlayButton"
        visible: stage.controlsShown
        anchors.centerIn: parent
        diameter: 76
        glyph: stage.player.playing ? Theme.glyphPause : Theme.glyphPlay
        name: stage.player.playPauseLabel
        property bool boosting: false
        onClicked: stage.controls.togglePlay()
        onPressAndHold: { boosting = true; stage.controls.pressBoost() }
        onReleased: if (boosting) { boosting = false; stage.controls.releaseBoost() }
        onCanceled: if (boosting) { boosting = false; stage.controls.releaseBoost() }
    }

    // 13. The skip buttons at the edges.
    VideoChipButton {
        objectName: "stageBackwardButton"
        visible: stage.controlsShown && stage.wide
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 44
        text: stage.player.seek.backwardLabel
        Accessible.name: stage.player.seek.backwardName
        onClicked: stage.controls.stepBackward()
    }
    VideoChipButton {
        objectName: "stageForwardButton"
        visible: stage.controlsShown && stage.wide
        anchors.right: parent.right
        anchors.rightMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 44
        text: stage.player.seek.forwardLabel
        Accessible.name: stage.player.seek.forwardName
        onClicked: stage.controls.stepForward()
    }

    // 14. The speed chip while boosting.
    VideoChipButton {
        objectName: "speedChip"
        visible: stage.session.controls.boost.boosting
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.top: parent.top
        anchors.topMargin: 72
        fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.9)
        text: stage.session.controls.boost.chipText
        onClicked: stage.controls.openSpeedMenu()
    }

    // 15. The subtitle status, beside the interaction chip.
    Chip {
        objectName: "subtitleStatusChip"
        visible: stage.controlsShown && stage.player.subtitles.on && text !== ""
        anchors.right: interactionChip.left
        anchors.rightMargin: 8
        anchors.verticalCenter: interactionChip.verticalCenter
        text: stage.player.subtitles.status
        fill: Qt.rgba(0, 0, 0, 0.5)
        textColor: "white"
    }

    // 16. The more panel.
    Flow {
        objectName: "morePanel"
        visible: stage.controlsShown && stage.controls.pinned
        // Above the bar's real height: in the wide arrangement the bar also holds the lesson title.
        anchors { left: parent.left; right: parent.right; bottom: controlBar.top; leftMargin: 14; rightMargin: 14; bottomMargin: 8 }
        spacing: 8
        VideoChipButton {
            objectName: "moreBackwardChip"
            text: stage.player.seek.backwardLabel
            Accessible.name: stage.player.seek.backwardName
            onClicked: stage.controls.stepBackward()
        }
        VideoChipButton {
            objectName: "moreForwardChip"
            text: stage.player.seek.forwardLabel
            Accessible.name: stage.player.seek.forwardName
            onClicked: stage.controls.stepForward()
        }
        VideoChipButton {
            objectName: "qualityChip"
            text: stage.session.controls.picture.qualityLabel
            Accessible.name: "清晰度 " + text
            onClicked: stage.controls.cycleQuality()
        }
        VideoChipButton {
            objectName: "rateChip"
            text: stage.player.rate.label
            Accessible.name: "倍速 " + text
            onClicked: stage.controls.openSpeedMenu()
        }
        VideoChipButton {
            objectName: "subtitleChip"
            text: stage.player.subtitles.switchLabel
            onClicked: stage.controls.toggleSubtitles()
        }
        VideoChipButton {
            objectName: "danmakuChip"
            text: stage.interactions.danmaku.label
            onClicked: stage.interactions.danmaku.toggle()
        }
        Chip {
            objectName: "sourceStatusChip"
            visible: text !== ""
            height: 32
            text: stage.player.sourceStatusLabel
            fill: Qt.rgba(0, 0, 0, 0.5)
            textColor: "#E9D3A6"
        }
    }

    // An action's outcome over the video, above the controls.
    FeedbackFlashView {
        anchors.centerIn: parent
        z: 1
        flash: stage.interactions.flash
    }

    // 17. The control bar.
    ControlBar {
        id: controlBar
        objectName: "stageControlBar"
        visible: stage.controlsShown
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 14; bottomMargin: 10 }
        player: stage.player
        controls: stage.controls
        lessonTitle: stage.wide ? stage.player.lessonTitle : ""
        moreLabel: stage.controls.moreLabel
        onMoreClicked: stage.controls.toggleMorePanel()
    }
}
