import QtQuick
import QtQuick.Controls

// A round button showing one icon over the video; its accessible name says what it does.
Button {
    id: control
    required property string glyph
    required property string name
    property real diameter: 40
    property real glyphSize: diameter * 0.55

    implicitWidth: diameter
    implicitHeight: diameter
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.name: name
    ToolTip.visible: hovered
    ToolTip.text: name
    ToolTip.delay: 600

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.glyph
        font.family: Theme.iconFamily
        font.pixelSize: control.glyphSize
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: width / 2
        color: control.down ? Qt.rgba(0, 0, 0, 0.7) : Qt.rgba(0, 0, 0, control.hovered ? 0.55 : 0.42)
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.gold
    }
}
