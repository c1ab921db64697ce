import QtQuick
import QtQuick.Layouts
import Veltrano.Ui

// One post of a lesson's discussion; every text in it comes from other people and shows as
// written.
Rectangle {
    id: card
    required property string author
    required property string avatarText
    required property string kindLine
    required property string content
    required property var likes
    required property string teacherReply

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: "#FEFCF7"
    border.color: "#E8E1D5"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: "#F1E4C8"
                PlainLabel {
                    anchors.centerIn: parent
                    text: card.avatarText
                    color: Theme.gold
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                PlainLabel {
                    objectName: "discussionAuthor"
                    Layout.fillWidth: true
                    text: card.author
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainLabel {
                    text: card.kindLine
                    color: Theme.inkSoft
                    font.pixelSize: 12
                }
            }
            PlainLabel {
                text: "\ue8dc"
                font.family: Theme.iconFamily
                color: Theme.gold
                Accessible.ignored: true
            }
            PlainLabel {
                text: String(card.likes)
                color: Theme.inkSoft
                font.pixelSize: 12
            }
        }
        PlainLabel {
            objectName: "discussionContent"
            Layout.fillWidth: true
            text: card.content
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            visible: card.teacherReply !== ""
            implicitHeight: reply.implicitHeight + 16
            radius: 10
            color: "#F6EBD3"
            PlainLabel {
                id: reply
                objectName: "discussionReply"
                anchors.fill: parent
                anchors.margins: 8
                text: "老师回复：" + card.teacherReply
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }
        }
    }
}
