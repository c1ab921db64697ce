pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// The lesson player: the video stage with watermark and subtitles, a top bar to go back and
// a bottom bar with the playback controls. Opens the course's playback when created and
// hands it back when destroyed; every decision stays in the PlayerEngineController.
Page {
    id: page
    objectName: "lessonPlayerPage"

    // The AppServices.
    required property QtObject services
    required property string courseId
    // Where to start: a lesson of the course and a position in it (from the archive).
    property string initialLessonId
    property real initialPositionMs
    // Null when the course cannot be played.
    property StudySession session: null
    readonly property PlayerEngineController controller: session ? session.player : null

    // The page is done and its host should take it away.
    signal closed()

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
    Material.theme: Material.Dark
    Material.accent: Theme.gold
    background: Rectangle { color: "#0B0A08" }

    Shortcut {
        enabled: page.visible && page.controller !== null
        sequence: "Space"
        onActivated: page.controller.requestTogglePlay()
    }
    Shortcut {
        enabled: page.visible && page.controller !== null
        sequence: "Left"
        onActivated: page.controller.seek.stepBackward()
    }
    Shortcut {
        enabled: page.visible && page.controller !== null
        sequence: "Right"
        onActivated: page.controller.seek.stepForward()
    }
    Shortcut {
        enabled: page.visible
        sequence: "Escape"
        onActivated: page.goBack()
    }

    // A text button for the dark bars.
    component BarButton: Button {
        id: barButton
        implicitWidth: Math.max(44, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 40
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        leftPadding: 14
        rightPadding: 14
        font.pixelSize: 14
        font.weight: Font.DemiBold
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        contentItem: PlainLabel {
            text: barButton.text
            font: barButton.font
            color: barButton.enabled ? "white" : Qt.rgba(1, 1, 1, 0.38)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: barButton.down ? Qt.rgba(1, 1, 1, 0.22)
                                  : (barButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent")
            border.width: barButton.visualFocus ? 2 : 0
            border.color: Theme.gold
        }
    }

    header: Rectangle {
        objectName: "playerTopBar"
        implicitHeight: 56
        color: "#16130F"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 16
            spacing: 12

            BarButton {
                objectName: "playerBackButton"
                text: "返回"
                onClicked: page.goBack()
            }
            PlainLabel {
                objectName: "playerLessonTitle"
                Layout.fillWidth: true
                text: page.controller ? page.controller.lessonTitle : ""
                color: "white"
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            Chip {
                objectName: "playerSourceStatus"
                visible: text.length > 0
                text: page.controller ? page.controller.sourceStatusLabel : ""
                fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.22)
                outline: Theme.gold
                textColor: "#E9D3A6"
            }
        }
    }

    // The stage: the picture letterboxed in black, with the layers that sit over it.
    Rectangle {
        id: stage
        objectName: "playerStage"
        anchors.fill: parent
        color: "black"
        clip: true

        VideoSurface {
            objectName: "playerVideo"
            anchors.fill: parent
            engine: page.controller ? page.controller.engine : null
        }

        WatermarkOverlay {
            policy: page.services.policyHolder ? page.services.policyHolder.policy : undefined
            textSource: page.services.watermarkText
            badgeAllowed: true
            badgeBottomInset: 18
        }

        PlainLabel {
            objectName: "playerCue"
            visible: text.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 28
            width: Math.min(implicitWidth, parent.width - 48)
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            text: page.controller ? page.controller.subtitles.cueText : ""
            color: "white"
            font.pixelSize: 20
            style: Text.Outline
            styleColor: "black"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            background: Rectangle {
                radius: 6
                color: Qt.rgba(0, 0, 0, 0.55)
            }
        }

        BusyIndicator {
            objectName: "playerBusy"
            anchors.centerIn: parent
            running: page.controller !== null
                     && page.controller.phase === PlayerEngineController.Loading
            visible: running
        }

        Rectangle {
            objectName: "playerErrorPanel"
            visible: page.controller === null || page.controller.phase === PlayerEngineController.Failed
            anchors.centerIn: parent
            width: Math.min(520, parent.width - 48)
            height: errorColumn.implicitHeight + 48
            radius: 16
            color: Theme.card
            Material.theme: Material.Light

            ColumnLayout {
                id: errorColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 18

                PlainLabel {
                    objectName: "playerErrorText"
                    Layout.fillWidth: true
                    text: page.controller ? page.controller.errorText : page.services.studyPages.unavailableText
                    color: Theme.ink
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    lineHeight: 1.25
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    PillButton {
                        objectName: "playerRetryButton"
                        visible: page.controller !== null
                        text: "重试"
                        onClicked: page.controller.retry()
                    }
                    PillButton {
                        objectName: "playerDiagnosticsButton"
                        visible: page.controller !== null
                        filled: false
                        text: "复制诊断"
                        onClicked: page.controller.requestCopyDiagnostics()
                    }
                    PillButton {
                        objectName: "playerUpdateButton"
                        visible: page.controller !== null && page.controller.updateDownloadUrl !== ""
                        filled: false
                        text: "下载新版本"
                        onClicked: page.controller.requestOpenUpdateDownload()
                    }
                    PillButton {
                        objectName: "playerErrorBackButton"
                        visible: page.controller === null
                        text: "返回"
                        onClicked: page.closed()
                    }
                }
            }
        }
    }

    footer: Rectangle {
        objectName: "playerBottomBar"
        implicitHeight: 60
        color: "#16130F"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6
            visible: page.controller !== null

            BarButton {
                objectName: "playerPlayButton"
                text: page.controller ? page.controller.playPauseLabel : ""
                onClicked: page.controller.requestTogglePlay()
            }
            BarButton {
                objectName: "playerBackwardButton"
                text: page.controller ? page.controller.seek.backwardLabel : ""
                Accessible.name: page.controller ? page.controller.seek.backwardName : ""
                onClicked: page.controller.seek.stepBackward()
            }
            BarButton {
                objectName: "playerForwardButton"
                text: page.controller ? page.controller.seek.forwardLabel : ""
                Accessible.name: page.controller ? page.controller.seek.forwardName : ""
                onClicked: page.controller.seek.stepForward()
            }
            Slider {
                objectName: "playerSlider"
                Layout.fillWidth: true
                from: 0
                to: 1
                enabled: page.controller !== null && page.controller.hasDuration
                focusPolicy: Qt.NoFocus
                value: page.controller ? page.controller.barFraction : 0
                Accessible.name: "播放进度"
                onPressedChanged: {
                    if (pressed)
                        page.controller.seek.beginDrag()
                    else
                        page.controller.seek.endDrag(value)
                }
                onMoved: page.controller.seek.updateDrag(value)
            }
            PlainLabel {
                objectName: "playerTimeText"
                text: page.controller ? page.controller.timeLabel : ""
                color: Qt.rgba(1, 1, 1, 0.86)
                font.pixelSize: 13
            }
            BarButton {
                id: speedButton
                objectName: "playerSpeedButton"
                text: page.controller ? page.controller.rate.label : ""
                Accessible.name: "倍速 " + text
                onClicked: speedMenu.open()

                Menu {
                    id: speedMenu
                    objectName: "playerSpeedMenu"
                    y: -implicitHeight - 6
                    Repeater {
                        model: page.controller ? page.controller.rate.choices : null
                        MenuItem {
                            required property string label
                            required property double rate
                            // The entry of the current rate; not checkable, so a click
                            // never sets it by itself.
                            required checked
                            objectName: "playerRate_" + label
                            text: label
                            font.bold: checked
                            Accessible.name: "倍速 " + label
                            onTriggered: page.session.controls.stage.chooseRate(rate)
                        }
                    }
                }
            }
            BarButton {
                objectName: "playerSubtitleButton"
                visible: page.controller !== null && page.controller.subtitles.status !== ""
                text: page.controller ? page.controller.subtitles.switchLabel : ""
                onClicked: page.controller.subtitles.toggle()
            }
        }
    }
}
