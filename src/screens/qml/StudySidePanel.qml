pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// Beside the player (or below it): where the student stands in the course, and the tabs
// "目录" (the lessons), "互动", "笔记" and "老师". The selected tab survives redraws and
// starts at "目录" each time the page opens.
Rectangle {
    id: panel
    objectName: "studySidePanel"

    required property StudySession session
    readonly property StudyPanel study: session.panel
    readonly property LessonInteractions interactions: session.interactions.lesson

    radius: 18
    color: Theme.card
    border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        anchors.bottomMargin: 0
        spacing: 10

        // The summary card.
        Rectangle {
            objectName: "summaryCard"
            Layout.fillWidth: true
            implicitHeight: summary.implicitHeight + 24
            radius: 14
            color: Theme.page

            ColumnLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            objectName: "summaryCourseTitle"
                            Layout.fillWidth: true
                            text: panel.study.courseTitle
                            color: Theme.ink
                            font.pixelSize: 16
                            font.bold: true
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            objectName: "summaryCourseLabel"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: panel.study.courseLabel
                            color: Theme.inkSoft
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        PlainLabel {
                            objectName: "summaryLessonTitle"
                            Layout.fillWidth: true
                            text: panel.session.player.lessonTitle
                            color: Theme.ink
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    Chip {
                        objectName: "summaryPercentChip"
                        Layout.alignment: Qt.AlignTop
                        text: panel.study.percentText
                        fill: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.2)
                        textColor: Theme.ink
                    }
                }
                ProgressBar {
                    objectName: "summaryProgress"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: panel.study.progressValue
                    Accessible.name: "本节进度 " + panel.study.percentText
                    background: Rectangle { implicitHeight: 7; radius: 3.5; color: Qt.rgba(0, 0, 0, 0.08) }
                    contentItem: Item {
                        implicitHeight: 7
                        Rectangle {
                            width: parent.width * panel.study.progressValue
                            height: parent.height
                            radius: 3.5
                            color: Theme.gold
                        }
                    }
                }
                Chip {
                    objectName: "lessonCountChip"
                    text: panel.study.lessons.countText
                    outline: Qt.rgba(0, 0, 0, 0.14)
                    textColor: Theme.inkSoft
                }
            }
        }

        TabBar {
            id: tabs
            objectName: "studyTabs"
            Layout.fillWidth: true
            Repeater {
                model: ["目录", "互动", "笔记", "老师"]
                TabButton {
                    required property string modelData
                    required property int index
                    objectName: "studyTab_" + index
                    text: modelData
                    width: implicitWidth
                    Accessible.name: modelData
                }
            }
        }

        // The lesson's interactions are loading.
        ProgressBar {
            objectName: "interactionsLoading"
            Layout.fillWidth: true
            visible: panel.interactions.loading
            indeterminate: true
        }

        // A short panel (the narrow arrangement of a low window) scrolls its tabs' contents
        // within its own height instead of overflowing the card.
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            clip: true
            currentIndex: tabs.currentIndex

            LessonListTab {
                session: panel.session
            }
            DiscussionList {
                objectName: "interactionsTab"
                topMargin: 16
                bottomMargin: 16
                interactions: panel.interactions
            }
            TimelineList {
                objectName: "notesTab"
                topMargin: 16
                bottomMargin: 16
                interactions: panel.interactions
            }
            TeacherTab {
                study: panel.study
                interactions: panel.interactions
            }
        }
    }
}
