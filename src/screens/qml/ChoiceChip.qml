import QtQuick
import QtQuick.Controls

// A pill to tap that shows whether its choice is on: gold when selected. Used for single
// choices (scope, density, kind) and for on/off filters.
AbstractButton {
    id: chip
    property bool selected: false

    implicitWidth: implicitContentWidth + 28
    implicitHeight: 34
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.2)
                             : (chip.hovered ? Qt.rgba(0, 0, 0, 0.05) : "transparent")
        border.color: chip.visualFocus ? Theme.ink : (chip.selected ? Theme.gold : Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.16))
        border.width: chip.visualFocus ? 2 : 1
    }
    contentItem: PlainLabel {
        text: (chip.selected ? "✓ " : "") + chip.text
        color: chip.selected ? "#7A5A1E" : Theme.inkSoft
        font.pixelSize: 13
        font.weight: chip.selected ? Font.Bold : Font.Normal
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
