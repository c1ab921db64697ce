pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The class ranking by watched time on the learning overview: own rank and time, three
// figures and the top three rows. Every text comes from the statistics holder.
Rectangle {
    id: card
    objectName: "rankingCard"

    required property ClassLearningHolder stats
    // The display title of the course the card belongs to.
    property string courseTitle: ""

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: Theme.card
    border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PlainLabel {
                text: "\uf20c"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.gold
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "rankingTitle"
                    Layout.fillWidth: true
                    text: card.stats ? card.stats.cardTitle(card.courseTitle) : ""
                    color: Theme.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "rankingSummary"
                    Layout.fillWidth: true
                    text: card.stats ? card.stats.summaryText : ""
                    color: Theme.inkSoft
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            Badge {
                objectName: "rankingBadge"
                Layout.alignment: Qt.AlignTop
                text: card.stats ? card.stats.badgeText : ""
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: card.stats ? [
                    { name: "ownTime", caption: "我的学习时长", value: card.stats.ownTimeText },
                    { name: "completedLessons", caption: "已学课节", value: card.stats.completedLessonsText },
                    { name: "totalMembers", caption: "班级人数", value: card.stats.totalMembersText }
                ] : []
                // Three boxes of one width and one height, whatever their texts.
                Rectangle {
                    id: figureBox
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 100
                    Layout.fillHeight: true
                    implicitHeight: figure.implicitHeight + 16
                    radius: 10
                    color: Theme.page
                    Column {
                        id: figure
                        anchors.centerIn: parent
                        width: parent.width - 8
                        spacing: 2
                        PlainLabel {
                            objectName: "rankingFigure_" + figureBox.modelData.name
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: figureBox.modelData.value
                            color: Theme.ink
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            // Long times shrink to fit rather than lose their minutes.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                        }
                        PlainLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: figureBox.modelData.caption
                            color: Theme.inkSoft
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        Repeater {
            model: card.stats ? card.stats.topRows : []
            Rectangle {
                id: rankRow
                required property var modelData
                required property int index
                objectName: "rankingRow_" + index
                Layout.fillWidth: true
                implicitHeight: rowLayout.implicitHeight + 12
                radius: 8
                color: rankRow.modelData.isMe ? Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.16) : Theme.page
                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 10
                    PlainLabel {
                        objectName: "rankingRowRank"
                        text: rankRow.modelData.rankText
                        color: Theme.gold
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                    PlainLabel {
                        objectName: "rankingRowName"
                        Layout.fillWidth: true
                        text: rankRow.modelData.displayName
                        color: Theme.ink
                        font.pixelSize: 13
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "rankingRowTime"
                        text: rankRow.modelData.watchTimeText
                        color: Theme.inkSoft
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
