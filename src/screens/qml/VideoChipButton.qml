import QtQuick
import QtQuick.Controls

// A small text button in a dark pill over the video (the more panel's chips, the speed
// chip, the interaction chip).
Button {
    id: control
    property string glyph: ""
    property color fill: Qt.rgba(0, 0, 0, 0.5)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    leftPadding: 12
    rightPadding: 12
    focusPolicy: Qt.TabFocus
    font.pixelSize: 13
    font.weight: Font.DemiBold
    Accessible.name: text

    contentItem: Row {
        spacing: 4
        Text {
            textFormat: Text.PlainText
            visible: control.glyph !== ""
            text: control.glyph
            font.family: Theme.iconFamily
            font.pixelSize: 16
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        PlainLabel {
            text: control.text
            font: control.font
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        radius: height / 2
        color: control.fill
        opacity: control.down ? 0.8 : 1
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.gold
    }
}
