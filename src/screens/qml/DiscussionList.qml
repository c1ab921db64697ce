import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The discussion of a lesson: the comment and question composers above every post, or an
// empty card without posts. Delegates exist only for the rows in view, so a lesson with
// thousands of posts opens without a stall. Used by the "互动" tab and the sheet.
ListView {
    id: list
    // The LessonInteractions of the page.
    required property LessonInteractions interactions
    // The sheet drops the keyboard focus after a post.
    signal posted()

    clip: true
    spacing: 10
    model: interactions.discussions
    reuseItems: true

    header: ColumnLayout {
        width: list.width // qmllint disable unqualified
        spacing: 10
        CardFrame {
            padding: 14
            RowLayout {
                spacing: 6
                PlainLabel { text: "\ue0b7"; font.family: Theme.iconFamily; color: Theme.gold; Accessible.ignored: true }
                PlainLabel { text: "课堂互动"; font.weight: Font.Bold }
            }
            InteractionComposer {
                id: discussionComposer
                objectName: "discussionComposer"
                Layout.fillWidth: true
                hint: "写下你的理解、卡点或学习建议"
                buttonText: "发布"
                onSubmitted: text => { list.posted(); list.interactions.post(text, LessonInteractions.Comment) } // qmllint disable unqualified
            }
            InteractionComposer {
                id: questionComposer
                objectName: "questionComposer"
                Layout.fillWidth: true
                hint: "向老师提问，进入本节答疑队列"
                buttonText: "提问"
                onSubmitted: text => { list.posted(); list.interactions.post(text, LessonInteractions.Question) } // qmllint disable unqualified
            }
            Connections {
                target: list.interactions // qmllint disable unqualified
                function onPosted(kind: int, text: string) {
                    (kind === LessonInteractions.Question ? questionComposer : discussionComposer).accept(text)
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: list.count > 0 // qmllint disable unqualified
            spacing: 8
            Repeater {
                model: ["热评", "老师已看", "同班同学"]
                Chip { required property string modelData; text: modelData; fill: "#F1E4C8"; textColor: Theme.ink }
            }
        }
        CardFrame {
            objectName: "discussionEmpty"
            visible: list.count === 0 // qmllint disable unqualified
            PlainLabel { text: "还没有同学发言，发布后会显示在这里"; color: Theme.inkSoft }
        }
        Item { implicitHeight: 2 }
    }

    delegate: DiscussionCard {
        width: ListView.view.width
    }
}
