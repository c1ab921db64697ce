import QtQuick
import QtQuick.Controls

// A small gold label in a pill: a state, never a button.
Rectangle {
    id: badge
    property alias text: label.text
    property bool dark: false

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, dark ? 0.28 : 0.14)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        color: badge.dark ? "#E9D3A5" : Theme.gold
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
