import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A console row to tap: an icon, a title, an optional text and an action chip. The host
// decides what a tap does (the row's own action, or the detail page).
AbstractButton {
    id: row
    property string glyph: "\ue88e"
    property string title
    property string detail
    property string chip

    Layout.fillWidth: true
    implicitHeight: implicitContentHeight + 28
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: chip.length > 0 ? title + " " + chip : title
    Accessible.description: detail

    background: Rectangle {
        radius: 16
        color: row.down ? "#F1EBDD" : (row.hovered ? "#FBF8F1" : Theme.card)
        border.color: row.visualFocus ? Theme.gold : Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)
        border.width: row.visualFocus ? 2 : 1
    }

    contentItem: Item {
        implicitHeight: children[0].implicitHeight
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 12
                color: Theme.page
                PlainLabel {
                    anchors.centerIn: parent
                    text: row.glyph
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.gold
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                PlainLabel {
                    objectName: "actionRowTitle"
                    Layout.fillWidth: true
                    text: row.title
                    color: Theme.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                PlainLabel {
                    objectName: "actionRowText"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: row.detail
                    color: Theme.inkSoft
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
            Chip {
                objectName: "actionRowChip"
                visible: row.chip.length > 0
                text: row.chip
                fill: Theme.ink
                textColor: "white"
                horizontalPadding: 12
                verticalPadding: 6
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
        }
    }
}
