pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Stands where a list is still empty: an icon, a title, a text and a badge.
CardFrame {
    id: placeholder
    property string glyph: "\ue88e"
    property string title
    property string text
    property string badge

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: 12
            color: Theme.page
            PlainLabel {
                anchors.centerIn: parent
                text: placeholder.glyph
                font.family: Theme.iconFamily
                font.pixelSize: 24
                color: Theme.gold
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainLabel {
                objectName: "placeholderTitle"
                Layout.fillWidth: true
                text: placeholder.title
                color: Theme.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            PlainLabel {
                objectName: "placeholderText"
                Layout.fillWidth: true
                text: placeholder.text
                color: Theme.inkSoft
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Badge {
            objectName: "placeholderBadge"
            Layout.alignment: Qt.AlignTop
            text: placeholder.badge
        }
    }
}
