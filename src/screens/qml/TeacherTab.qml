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

        CardFrame {
            objectName: "ratingCard"
            PlainLabel {
                text: "本节评分"
                color: Theme.ink
                font.pixelSize: 15
                font.bold: true
            }
            RowLayout {
                spacing: 2
                Repeater {
                    model: 5
                    ToolButton {
                        required property int index
                        objectName: "ratingStar_" + (index + 1)
                        text: Theme.glyphStarOutline
                        font.family: Theme.iconFamily
                        font.pixelSize: 24
                        Accessible.name: (index + 1) + " 星"
                        // Rating arrives with the lesson interactions.
                        enabled: false
                    }
                }
                Chip {
                    objectName: "ratingChip"
                    text: "待提交"
                    outline: Qt.rgba(0, 0, 0, 0.14)
                    textColor: Theme.inkSoft
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "评分只进入负责老师后台，用于定位课程节奏、讲解密度和后续更新优先级。"
                color: Theme.inkSoft
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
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
