pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame of every portal section: an eyebrow in Latin capitals, a large title and a
// subtitle, then the section's content, scrolling as one column. An optional action sits
// at the right of the title block.
ScrollView {
    id: frame

    property string eyebrow
    property string title
    property string subtitle
    // Placed at the right of the title block (a refresh button, for example).
    property alias headerAction: actionSlot.data
    default property alias content: column.data

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        id: page
        // One readable column, centred on wide windows.
        width: Math.min(frame.availableWidth - 40, 880)
        x: (frame.availableWidth - width) / 2
        spacing: 16

        Item { implicitHeight: 12 }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel {
                    objectName: "sectionEyebrow"
                    text: frame.eyebrow
                    color: Theme.gold
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 2
                }
                PlainLabel {
                    objectName: "sectionTitle"
                    Layout.fillWidth: true
                    text: frame.title
                    color: Theme.ink
                    font.pixelSize: 28
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    objectName: "sectionSubtitle"
                    Layout.fillWidth: true
                    text: frame.subtitle
                    color: Theme.inkSoft
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: actionSlot
                Layout.alignment: Qt.AlignBottom
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 14
        }

        Item { implicitHeight: 24 }
    }
}
