import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The "笔记" tab: the note composer above the lesson's notes and bookmarks in position
// order. A card jumps to its point; editing and deleting need the entry's identifier.
ListView {
    id: list
    // The LessonInteractions of the page.
    required property LessonInteractions interactions

    clip: true
    spacing: 10
    model: interactions.timeline

    // A small glyph button whose accessible name is also its tooltip.
    component EntryAction: ToolButton {
        font.family: Theme.iconFamily
        font.pixelSize: 18
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
    }

    header: ColumnLayout {
        width: list.width // qmllint disable unqualified
        InteractionComposer {
            id: noteComposer
            objectName: "noteComposer"
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            hint: "记录当前时间点笔记"
            buttonText: "保存"
            onSubmitted: text => list.interactions.addNote(text) // qmllint disable unqualified
        }
        Connections {
            target: list.interactions // qmllint disable unqualified
            function onNoteSaved(text: string) { noteComposer.accept(text) }
        }
    }

    delegate: ItemDelegate {
        id: card
        required property int index
        required property string label
        required property string entryText
        required property bool hasId

        objectName: "timelineCard" + index
        width: ListView.view.width
        padding: 12
        Accessible.name: label + " " + entryText
        onClicked: list.interactions.jumpToAt(card.index) // qmllint disable unqualified
        background: Rectangle {
            radius: 14
            color: "#FEFCF7"
            border.width: card.visualFocus ? 2 : 1
            border.color: card.visualFocus ? Theme.gold : "#E8E1D5"
        }
        contentItem: ColumnLayout {
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Chip {
                    objectName: "timelineLabel"
                    text: card.label
                    fill: "#F1E4C8"
                    textColor: Theme.gold
                    font.weight: Font.Black
                }
                Item { Layout.fillWidth: true }
                EntryAction {
                    text: "\ue037"
                    Accessible.name: "跳转播放"
                    onClicked: list.interactions.jumpToAt(card.index) // qmllint disable unqualified
                }
                EntryAction {
                    objectName: "timelineEdit" + card.index
                    text: "\ue3c9"
                    enabled: card.hasId
                    Accessible.name: "编辑"
                    onClicked: list.interactions.editAt(card.index) // qmllint disable unqualified
                }
                EntryAction {
                    objectName: "timelineDelete" + card.index
                    text: Theme.glyphDelete
                    enabled: card.hasId
                    Accessible.name: "删除"
                    onClicked: list.interactions.deleteAt(card.index) // qmllint disable unqualified
                }
            }
            PlainLabel {
                objectName: "timelineText"
                Layout.fillWidth: true
                text: card.entryText
                wrapMode: Text.Wrap
            }
        }
    }
}
