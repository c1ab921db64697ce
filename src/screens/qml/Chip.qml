pragma ComponentBehavior: Bound
import QtQuick

// A short text in a pill: a state or a tag, never a button. The host picks its colours;
// the pill grows with its text.
Rectangle {
    id: chip
    property alias text: label.text
    property alias textColor: label.color
    property alias font: label.font
    // Left and right of the text, and above and below it.
    property real horizontalPadding: 10
    property real verticalPadding: 4
    property color fill: "transparent"
    property color outline: "transparent"

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding
    radius: height / 2
    color: fill
    border.color: outline
    border.width: outline.a > 0 ? 1 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    PlainLabel {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 12
        Accessible.ignored: true
    }
}
