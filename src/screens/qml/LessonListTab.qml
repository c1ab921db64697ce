import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The "目录" tab: three course chips and the danmaku field as the first rows of the list,
// scrolling with it, then the lessons with their group headings. A tap on an unlocked lesson
// plays it; a locked one does not react. The file's components are not bound: a list view
// of Qt 6.4 never creates a header component of a file with bound components.
ColumnLayout {
    id: tab

    required property StudySession session
    // The chips and the danmaku field; the full-screen schedule shows only the lessons.
    property bool courseTools: true

    spacing: 0

    Component {
        id: courseToolsHeader
        ColumnLayout {
            objectName: "courseTools"
            width: list.width // qmllint disable unqualified
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [{ text: "点赞", glyph: Theme.glyphThumbUp },
                            { text: "收藏", glyph: Theme.glyphBookmark },
                            { text: "讲义", glyph: Theme.glyphHandout }]
                    Rectangle {
                        id: courseChip
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: 36
                        radius: 18
                        color: Theme.page
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.text
                        Row {
                            anchors.centerIn: parent
                            spacing: 4
                            Text {
                                textFormat: Text.PlainText
                                text: courseChip.modelData.glyph
                                font.family: Theme.iconFamily
                                font.pixelSize: 16
                                color: Theme.inkSoft
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            PlainLabel {
                                text: courseChip.modelData.text
                                color: Theme.ink
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
            InteractionComposer {
                id: danmakuRow
                objectName: "danmakuComposer"
                Layout.fillWidth: true
                Layout.bottomMargin: 14
                hint: "发一条课堂弹幕"
                buttonText: "发送"
                onSubmitted: text => tab.session.interactions.sendDanmaku(text) // qmllint disable unqualified
                Connections {
                    target: tab.session.interactions.lesson // qmllint disable unqualified
                    function onDanmakuAnswered(text: string, feedback: actionFeedback) {
                        if (feedback.ok)
                            danmakuRow.accept(text)
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "lessonList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 10
        topMargin: 16
        bottomMargin: 16
        model: tab.session.panel.lessons
        header: tab.courseTools ? courseToolsHeader : null
        Accessible.name: "课程目录"

        delegate: ColumnLayout {
            id: row
            required property int index
            required property string title
            required property string heading
            required property string detail
            required property int percent
            required property bool locked
            required property bool current
            required property string coverUrl

            width: list.width // qmllint disable unqualified
            spacing: 6

            PlainLabel {
                objectName: "lessonGroupHeading"
                Layout.fillWidth: true
                Layout.topMargin: row.index === 0 ? 0 : 6
                visible: row.heading !== ""
                text: row.heading
                color: Theme.inkSoft
                font.pixelSize: 13
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            ItemDelegate {
                id: item
                objectName: "lessonItem_" + row.index
                Layout.fillWidth: true
                enabled: !row.locked
                padding: 10
                focusPolicy: Qt.TabFocus
                Accessible.name: row.title + " " + row.detail + (row.current ? " 播放中" : "")
                onClicked: tab.session.panel.selectLesson(row.index) // qmllint disable unqualified
                background: Rectangle {
                    radius: 12
                    color: row.current ? Theme.ink : (item.hovered ? "#EFE8DA" : Theme.page)
                    border.width: item.visualFocus ? 2 : 0
                    border.color: Theme.gold
                }
                contentItem: RowLayout {
                    spacing: 10
                    LessonCover {
                        coverUrl: row.coverUrl
                        locked: row.locked
                        current: row.current
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        PlainLabel {
                            objectName: "lessonTitle"
                            Layout.fillWidth: true
                            text: row.title
                            color: row.current ? "white" : Theme.ink
                            font.pixelSize: 14
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        PlainLabel {
                            objectName: "lessonDetail"
                            Layout.fillWidth: true
                            text: row.detail
                            color: row.current ? Qt.rgba(1, 1, 1, 0.72) : Theme.inkSoft
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            visible: !row.locked
                            implicitHeight: 3
                            radius: 1.5
                            color: row.current ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.08)
                            Rectangle {
                                width: parent.width * row.percent / 100
                                height: parent.height
                                radius: 1.5
                                color: Theme.gold
                            }
                        }
                    }
                    Chip {
                        objectName: "playingChip"
                        visible: row.current
                        text: "播放中"
                        fill: Theme.gold
                        textColor: "white"
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: !row.current
                        text: Theme.glyphChevron
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: Theme.inkSoft
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    // The cover with a play glyph over it (a lock is drawn only where there is no cover), or
    // the plain box when it fails to load.
    component LessonCover: Rectangle {
        id: box
        required property string coverUrl
        required property bool locked
        required property bool current

        Layout.preferredWidth: coverUrl !== "" ? 74 : 54
        Layout.preferredHeight: 42
        radius: 8
        clip: true
        color: current ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.06)
        Image {
            id: cover
            objectName: "lessonCover"
            anchors.fill: parent
            visible: box.coverUrl !== "" && status === Image.Ready
            source: box.coverUrl
            sourceSize.width: 148
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Rectangle {
            anchors.fill: parent
            visible: cover.visible
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Text {
            objectName: "lessonCoverGlyph"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: box.coverUrl === "" || cover.visible
            text: box.locked && box.coverUrl === "" ? Theme.glyphLock : Theme.glyphPlayCircle
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: box.current || cover.visible ? "white" : Theme.inkSoft
            Accessible.ignored: true
        }
    }
}
