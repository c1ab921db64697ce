pragma ComponentBehavior: Bound
import QtQuick

// A small gold label in a pill: a state, never a button.
Chip {
    property bool dark: false

    fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, dark ? 0.28 : 0.14)
    textColor: dark ? "#E9D3A5" : Theme.gold
    font.weight: Font.Bold
}
