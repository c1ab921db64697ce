pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A section's refresh command: its label (which its view model words for either state)
// with a refresh glyph while idle, with an hourglass and disabled while the refresh runs.
Button {
    id: control
    property bool busy: false

    enabled: !busy
    implicitHeight: 38
    leftPadding: 14
    rightPadding: 16
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 6
        PlainLabel {
            text: control.busy ? "\ue88b" : "\ue5d5"
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.ink
            Accessible.ignored: true
        }
        PlainLabel {
            text: control.text
            color: Theme.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
    background: Rectangle {
        radius: height / 2
        color: control.down || control.hovered ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(0, 0, 0, 0.04)
        opacity: control.enabled ? 1.0 : 0.5
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.gold
    }
}
