pragma ComponentBehavior: Bound

import QtQuick
import Veltrano.Ui

// The drifting danmaku band: the first five comments cross from right to left in three
// lanes, one cycle every 18 seconds, whether or not the video plays. Draws nothing and
// takes no space without comments. The first bubble is darker and its text larger.
Item {
    id: band
    objectName: "danmakuBand"

    // The host's comment list (texts); only the first five drift.
    property var comments: []
    readonly property var shown: comments.slice(0, DanmakuBandLayout.maxBubbles)
    // 0 ... 1 over one cycle.
    property real clock

    visible: shown.length > 0
    implicitHeight: visible ? DanmakuBandLayout.bandHeight : 0
    clip: true

    NumberAnimation on clock {
        from: 0
        to: 1
        duration: DanmakuBandLayout.cycleMs
        loops: Animation.Infinite
        running: band.visible
    }

    Repeater {
        model: band.shown
        delegate: Rectangle {
            id: bubble
            required property int index
            required property string modelData
            readonly property bool leading: index === 0

            objectName: "danmakuBubble" + index
            x: DanmakuBandLayout.bubbleLeft(index, band.clock, band.width)
            y: DanmakuBandLayout.bubbleTop(index)
            width: Math.min(360, bubbleText.implicitWidth + 28)
            height: bubbleText.implicitHeight + 16
            radius: height / 2
            color: Qt.rgba(0, 0, 0, leading ? 0.58 : 0.42)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)

            // A soft black copy under the text stands in for its shadow.
            PlainLabel {
                x: bubbleText.x
                y: bubbleText.y + 1
                width: bubbleText.width
                text: bubbleText.text
                font: bubbleText.font
                elide: Text.ElideRight
                color: Qt.rgba(0, 0, 0, 0.55)
                Accessible.ignored: true
            }
            PlainLabel {
                id: bubbleText
                objectName: "danmakuBubbleText"
                x: 14
                y: 8
                width: bubble.width - 28
                text: bubble.modelData
                color: "white"
                font.weight: Font.Black
                font.pixelSize: bubble.leading ? 15 : 14
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
