import QtQuick
import QtQuick.Controls

// The app's button: a near-black pill with white text, or, with `filled: false`, a text
// button in the same shape for secondary actions.
Button {
    id: control
    property bool filled: true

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

    contentItem: Label {
        text: control.text
        font: control.font
        color: control.filled ? "white" : Theme.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: height / 2
        color: control.filled ? Theme.ink
                              : (control.down || control.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent")
        opacity: control.enabled ? (control.filled && control.down ? 0.8 : 1.0) : 0.38
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.gold
    }
}
