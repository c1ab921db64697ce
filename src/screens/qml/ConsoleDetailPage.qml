import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// What an action row without an action of its own opens: the row in a dark card, its
// current state and two buttons that both close the page.
Page {
    id: page
    objectName: "consoleDetailPage"
    // The console row: glyph, title, text and chip.
    required property var row
    signal closed()

    ConsolePageContent {
        id: content
        page: "detail"
    }

    Shortcut {
        enabled: page.visible
        sequence: "Escape"
        onActivated: page.closed()
    }

    background: Rectangle { color: Theme.page }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 40, 880)
            x: (scroller.availableWidth - width) / 2
            spacing: 14

            Item { implicitHeight: 10 }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button {
                    objectName: "detailBackButton"
                    flat: true
                    text: "\ue5e0"
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    Accessible.name: "返回"
                    onClicked: page.closed()
                }
                BrandMark {}
                Item { Layout.fillWidth: true }
                Badge {
                    objectName: "detailChip"
                    visible: text.length > 0
                    text: page.row.chip
                }
            }

            HeroCard {
                objectName: "detailCard"
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    PlainLabel {
                        Layout.alignment: Qt.AlignTop
                        text: page.row.glyph
                        font.family: Theme.iconFamily
                        font.pixelSize: 30
                        color: Theme.gold
                        Accessible.ignored: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        PlainLabel {
                            objectName: "detailTitle"
                            Layout.fillWidth: true
                            text: page.row.title
                            color: "white"
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: page.row.text
                            color: "#D9CDB6"
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            PlainLabel {
                Layout.topMargin: 6
                text: "当前状态"
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            CardFrame {
                spacing: 12
                Repeater {
                    model: content.statusLines
                    RowLayout {
                        id: statusLine
                        required property var modelData
                        Layout.fillWidth: true
                        PlainLabel {
                            Layout.fillWidth: true
                            text: statusLine.modelData.label
                            color: Theme.inkSoft
                            font.pixelSize: 14
                        }
                        PlainLabel {
                            text: statusLine.modelData.value
                            color: Theme.ink
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            PlainLabel {
                Layout.topMargin: 6
                text: "相关操作"
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                PillButton {
                    objectName: "detailReturnButton"
                    Layout.fillWidth: true
                    filled: false
                    tonal: true
                    text: "返回"
                    onClicked: page.closed()
                }
                PillButton {
                    objectName: "detailAcknowledgeButton"
                    Layout.fillWidth: true
                    text: "已了解"
                    onClicked: page.closed()
                }
            }
            Item { implicitHeight: 24 }
        }
    }
}
