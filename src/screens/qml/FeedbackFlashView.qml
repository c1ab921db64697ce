import QtQuick
import Veltrano.Ui

// An action's outcome in the middle of the video: its glyph and message in a dark pill, as
// long as the flash shows.
Rectangle {
    id: pill
    objectName: "feedbackFlash"
    required property FeedbackFlash flash

    readonly property real widest: parent ? parent.width - 32 : 480

    visible: flash.shown
    implicitWidth: row.implicitWidth + 36
    implicitHeight: 52
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.74)
    Accessible.role: Accessible.StaticText
    Accessible.name: flash.message

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            id: glyph
            objectName: "feedbackFlashGlyph"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.feedbackGlyph(pill.flash.icon)
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: "white"
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "feedbackFlashText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, pill.widest - 36 - glyph.width - row.spacing)
            text: pill.flash.message
            color: "white"
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
