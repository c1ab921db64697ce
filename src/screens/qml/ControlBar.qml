import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The bottom of a control layer: the lesson title (when given), the position bar with the
// bubble of the dragged time, the time labels, "截图标记" and the "更多" button. The bar only
// reports the pointer; its model decides what is shown and what reaches the seek loop.
ColumnLayout {
    id: bar
    required property PlayerEngineController player
    required property PlayerControls controls
    property string lessonTitle: ""
    property string moreLabel: "更多"
    // Further buttons of the full-screen page, after "截图标记".
    default property alias extraButtons: extra.data

    signal moreClicked()

    spacing: 2

    PlainLabel {
        objectName: "controlBarLessonTitle"
        Layout.fillWidth: true
        visible: bar.lessonTitle !== ""
        text: bar.lessonTitle
        color: "white"
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Slider {
        id: slider
        objectName: "positionBar"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: bar.controls.positionBar.value
        enabled: bar.controls.positionBar.enabled
        focusPolicy: Qt.NoFocus
        Accessible.name: "播放进度"
        onPressedChanged: {
            if (pressed)
                bar.controls.positionBar.press()
            else
                bar.controls.positionBar.release(position)
        }
        onMoved: bar.controls.positionBar.move(position)

        PlainLabel {
            objectName: "positionBubble"
            visible: bar.controls.positionBar.dragging
            text: bar.controls.positionBar.bubbleText
            x: Math.max(0, Math.min(slider.width - width,
                                    slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2))
            y: -height - 4
            color: "white"
            font.pixelSize: 12
            font.bold: true
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            background: Rectangle { radius: 6; color: Qt.rgba(0, 0, 0, 0.78) }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        PlainLabel {
            objectName: "timeLabel"
            Layout.fillWidth: true
            text: bar.player.positionText + " / " + bar.player.durationText
            color: Qt.rgba(1, 1, 1, 0.86)
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        VideoChipButton {
            objectName: "captureButton"
            text: "截图标记"
            onClicked: bar.controls.markSnapshot()
        }
        Row {
            id: extra
            spacing: 8
        }
        VideoChipButton {
            objectName: "moreButton"
            text: bar.moreLabel
            onClicked: bar.moreClicked()
        }
    }
}
