pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One line of a list card: a title, a text under it, and at the right a text action, a
// badge, or both.
CardFrame {
    id: row
    property string title
    property string text
    property int textLines: 2
    property string badge
    property string action
    signal activated()

    padding: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            PlainLabel {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            PlainLabel {
                objectName: "rowText"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.text
                color: Theme.inkSoft
                font.pixelSize: 13
                maximumLineCount: row.textLines
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
        Badge {
            objectName: "rowBadge"
            visible: row.badge.length > 0
            text: row.badge
        }
        PillButton {
            objectName: "rowAction"
            visible: row.action.length > 0
            filled: false
            implicitHeight: 36
            leftPadding: 14
            rightPadding: 14
            implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
            text: row.action
            Accessible.name: row.action + " " + row.title
            onClicked: row.activated()
        }
    }
}
