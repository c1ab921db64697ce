import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame of every owner console page: one scrolling column (20 at the sides, 24 above,
// 112 below) headed by the brand mark with an upper-case tag, a large title and a
// subtitle, then the page's items.
ScrollView {
    id: frame

    property string tag
    property string title
    property string subtitle
    default property alias content: items.data

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        id: page
        // One readable column: the sides' spacing, and centred on very wide windows.
        width: Math.min(frame.availableWidth - 40, 1120)
        x: (frame.availableWidth - width) / 2
        spacing: 0

        Item { implicitHeight: 24 }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            BrandMark {}
            PlainLabel {
                objectName: "consoleTag"
                Layout.fillWidth: true
                text: frame.tag.toUpperCase()
                color: Theme.gold
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 3
                elide: Text.ElideRight
            }
        }
        PlainLabel {
            objectName: "consoleTitle"
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: frame.title
            color: Theme.ink
            font.pixelSize: 30
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "consoleSubtitle"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: frame.subtitle
            color: Theme.inkSoft
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            id: items
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 14
        }

        Item { implicitHeight: 112 }
    }
}
