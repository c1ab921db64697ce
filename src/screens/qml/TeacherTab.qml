pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The "老师" tab: the teacher, the lesson rating and the interaction rules.
Flickable {
    id: tab
    objectName: "teacherTab"
    required property StudyPanel study
    required property LessonInteractions interactions

    clip: true
    contentHeight: cards.implicitHeight + 32

    ColumnLayout {
        id: cards
        x: 0
        y: 16
        width: tab.width
        spacing: 12

        CardFrame {
            objectName: "teacherCard"
            RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 22
                    color: Theme.page
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: Theme.glyphPerson
                        font.family: Theme.iconFamily
                        font.pixelSize: 24
                        color: Theme.gold
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        objectName: "teacherName"
                        Layout.fillWidth: true
                        text: tab.study.teacherName
                        color: Theme.ink
                        font.pixelSize: 15
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: "课程答疑 · 作业批改 · 班级督学"
                        color: Theme.inkSoft
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        LessonRatingCard {
            interactions: tab.interactions
        }

        CardFrame {
            objectName: "rulesCard"
            PlainLabel {
                text: "互动规则"
                color: Theme.ink
                font.pixelSize: 15
                font.bold: true
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "提问进入本节课队列；高赞问题优先处理；老师回复会同步到课程讨论区。"
                color: Theme.inkSoft
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
