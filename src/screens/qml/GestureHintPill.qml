import QtQuick
import Veltrano.Ui

// The transient hint of a gesture over the video: its icon and text in a dark pill.
Rectangle {
    id: pill
    objectName: "gestureHint"
    required property GestureHint hint

    visible: hint.text !== ""
    implicitWidth: row.implicitWidth + 32
    implicitHeight: 48
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.72)
    Accessible.role: Accessible.StaticText
    Accessible.name: hint.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: "white"
            Accessible.ignored: true
            text: {
                switch (pill.hint.icon) {
                case GestureHint.VolumeOff: return Theme.glyphVolumeOff
                case GestureHint.Brightness: return Theme.glyphBrightness
                case GestureHint.Warning: return Theme.glyphWarning
                default: return Theme.glyphVolume
                }
            }
        }
        PlainLabel {
            objectName: "gestureHintText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.hint.text
            color: "white"
            font.pixelSize: 15
            font.bold: true
            Accessible.ignored: true
        }
    }
}
