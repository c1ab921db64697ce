import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The owner's live console: the stage under the identity watermark, the figures, the four
// switches and the fixed rows. Its switches live with the page: leaving it forgets them.
Page {
    id: page
    objectName: "liveConsolePage"
    required property AppServices services
    signal closed()
    signal openDetail(var row)

    LiveConsole { id: liveState }
    ConsolePageContent {
        id: content
        page: "liveConsole"
    }

    Shortcut {
        enabled: page.visible
        sequence: "Escape"
        onActivated: page.closed()
    }

    background: Rectangle { color: Theme.page }

    // A switch of the console as a button, gold while on.
    component ToggleButton: Button {
        id: toggle
        required property var modelData
        objectName: "liveToggle_" + modelData.key
        Layout.fillWidth: true
        implicitHeight: 48
        text: modelData.label
        checkable: false
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: modelData.on
        topInset: 0
        bottomInset: 0
        background: Rectangle {
            radius: 14
            color: toggle.modelData.on ? Theme.ink : (toggle.hovered ? "#F1EBDD" : Theme.card)
            border.color: toggle.visualFocus ? Theme.gold : Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.12)
            border.width: toggle.visualFocus ? 2 : 1
        }
        contentItem: PlainLabel {
            text: toggle.text
            color: toggle.modelData.on ? "#E9D3A5" : Theme.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 40, 1120)
            x: (scroller.availableWidth - width) / 2
            spacing: 14

            Item { implicitHeight: 10 }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button {
                    objectName: "liveConsoleBackButton"
                    flat: true
                    text: "\ue5e0"
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    Accessible.name: "返回"
                    onClicked: page.closed()
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        objectName: "liveConsoleTitle"
                        Layout.fillWidth: true
                        text: content.title
                        color: Theme.ink
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: content.subtitle
                        color: Theme.inkSoft
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
                Badge {
                    objectName: "recordBadge"
                    text: liveState.recordBadge
                }
            }

            // The stage: dark, 16:9, with the state and the watermark that students see.
            Rectangle {
                objectName: "liveConsoleStage"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(width * 9 / 16, 420)
                radius: 18
                color: "#16130E"
                clip: true

                WatermarkOverlay {
                    objectName: "liveConsoleWatermark"
                    policy: page.services.policyHolder.policy
                    textSource: page.services.watermarkText
                    badgeAllowed: true
                    badgeBottomInset: 18
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 10
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        radius: 6
                        color: liveState.live ? "#E5483B" : "#6B6258"
                    }
                    PlainLabel {
                        objectName: "stageState"
                        text: liveState.stageText
                        color: "white"
                        font.pixelSize: 20
                        font.weight: Font.Bold
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: liveState.stageChips
                    Badge {
                        required property string modelData
                        objectName: "stageChip"
                        text: modelData
                    }
                }
            }

            StatTiles { model: liveState.tiles }

            CardFrame {
                objectName: "liveControlCard"
                PlainLabel {
                    text: "直播控制"
                    color: Theme.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: scroller.availableWidth >= 620 ? 4 : 2
                    columnSpacing: 10
                    rowSpacing: 10
                    Repeater {
                        model: liveState.toggles
                        ToggleButton {
                            onClicked: liveState.toggle(modelData.key) // qmllint disable unqualified
                        }
                    }
                }
            }

            Repeater {
                model: content.rows
                ActionRow {
                    required property var modelData
                    objectName: "liveConsoleRow"
                    glyph: modelData.glyph
                    title: modelData.title
                    detail: modelData.text
                    chip: modelData.chip
                    onClicked: page.openDetail(modelData) // qmllint disable unqualified
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
