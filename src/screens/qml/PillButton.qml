pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The app's button: a near-black pill with white text, or, with `filled: false`, a text
// button in the same shape for secondary actions; `tonal` tints that one gold.
Button {
    id: control
    property bool filled: true
    property bool tonal: false
    property color fillColor: Theme.ink
    property color textColor: filled ? "white" : Theme.ink

    implicitWidth: Math.max(96, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 44
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    leftPadding: 24
    rightPadding: 24
    font.pixelSize: 15
    font.weight: Font.DemiBold
    Accessible.name: text

    contentItem: PlainLabel {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: height / 2
        color: control.filled ? control.fillColor
             : control.tonal ? Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, control.down || control.hovered ? 0.32 : 0.2)
             : (control.down || control.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent")
        opacity: control.enabled ? (control.filled && control.down ? 0.8 : 1.0) : 0.38
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.gold
    }
}
