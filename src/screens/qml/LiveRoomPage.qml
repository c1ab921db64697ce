pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// The live room of one session: the stage with the stream under the identity watermark,
// the room's figures, the classroom actions and the message list. Opens the room when
// created and closes it when destroyed; every text comes from the LiveRoom.
Page {
    id: page
    objectName: "liveRoomPage"

    required property AppServices services
    required property string liveId
    // The LiveRoom; null when the session is no longer in the catalogue.
    property LiveRoom room: null

    signal closed()

    Component.onCompleted: room = services.liveRooms.open(liveId)
    Component.onDestruction: {
        if (room)
            services.liveRooms.close(room)
    }

    Shortcut {
        enabled: page.visible
        sequence: "Escape"
        onActivated: page.closed()
    }

    background: Rectangle { color: Theme.page }

    // A round classroom action with its state in its label.
    component RoomAction: Button {
        id: action
        property string glyph
        property bool active: false
        Layout.fillWidth: true
        implicitHeight: 64
        Accessible.name: text
        background: Rectangle {
            radius: 14
            color: action.active ? Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.18) : Theme.card
            border.color: action.visualFocus ? Theme.gold : Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)
            border.width: action.visualFocus ? 2 : 1
        }
        contentItem: Column {
            spacing: 2
            PlainLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: action.glyph
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: action.active ? Theme.gold : Theme.ink
                Accessible.ignored: true
            }
            PlainLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: action.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.ink
            }
        }
    }

    // The stage's tags: light text in a faint pill on the dark card.
    component StageChip: Chip {
        horizontalPadding: 9
        fill: Qt.rgba(1, 1, 1, 0.1)
        textColor: "#E9D3A5"
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 32, 960)
            x: (scroller.availableWidth - width) / 2
            spacing: 14

            Item { implicitHeight: 4 }

            // The stage card.
            Rectangle {
                objectName: "liveStage"
                Layout.fillWidth: true
                implicitHeight: stage.implicitHeight + 32
                radius: 18
                color: "#16130E"
                ColumnLayout {
                    id: stage
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "liveBackButton"
                            flat: true
                            text: "\ue5e0"
                            font.family: Theme.iconFamily
                            font.pixelSize: 22
                            Material.foreground: "white"
                            Accessible.name: "返回"
                            onClicked: page.closed()
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                objectName: "liveRoomTitle"
                                Layout.fillWidth: true
                                text: page.room ? page.room.title : ""
                                color: "white"
                                font.pixelSize: 19
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                            }
                            PlainLabel {
                                objectName: "liveRoomSubtitle"
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: page.room ? page.room.subtitle : ""
                                color: "#D9CDB6"
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        StageChip { objectName: "streamChip"; text: page.room ? page.room.streamChip : "" }
                        StageChip { objectName: "recordChip"; text: page.room ? page.room.recordChip : "" }
                        StageChip { objectName: "linkChip"; text: page.room ? page.room.linkChip : "" }
                    }
                    // 16:9 video on black, a placeholder until the stream plays.
                    Rectangle {
                        objectName: "liveVideoArea"
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        color: "black"
                        radius: 10
                        clip: true
                        VideoSurface {
                            objectName: "liveVideo"
                            anchors.fill: parent
                            visible: page.room !== null && page.room.hasVideo
                            engine: page.room ? page.room.engine : null
                        }
                        // The identity watermark over the stream, with its badge.
                        Item {
                            anchors.fill: parent
                            visible: page.room !== null && page.room.hasVideo
                            WatermarkOverlay {
                                policy: page.services.policyHolder ? page.services.policyHolder.policy : undefined
                                textSource: page.services.watermarkText
                                badgeAllowed: true
                                badgeBottomInset: 18
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            visible: page.room === null || !page.room.hasVideo
                            spacing: 8
                            PlainLabel {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "\ue639"
                                font.family: Theme.iconFamily
                                font.pixelSize: 48
                                color: "#5C5347"
                                Accessible.ignored: true
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        PlainLabel {
                            objectName: "liveStatus"
                            Layout.fillWidth: true
                            text: page.room ? page.room.statusText : ""
                            color: "white"
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                        PlainLabel {
                            objectName: "liveOnline"
                            text: page.room ? page.room.onlineText : ""
                            color: "#D9CDB6"
                            font.pixelSize: 13
                        }
                    }
                }
            }

            // The four figures.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: page.room ? [
                        { name: "online", caption: "在线", value: page.room.onlineFigure, unit: "学员" },
                        { name: "reserved", caption: "预约", value: page.room.reservedFigure, unit: "学员" },
                        { name: "handouts", caption: "讲义", value: page.room.handoutFigure, unit: "份" },
                        { name: "replay", caption: "回放", value: page.room.replayFigure, unit: "录制" }
                    ] : []
                    FigureCard {
                        required property var modelData
                        name: modelData.name
                        caption: modelData.caption
                        value: modelData.value
                        unit: modelData.unit
                    }
                }
            }

            // The classroom actions.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                RoomAction {
                    objectName: "attendanceAction"
                    glyph: "\ue876"
                    text: page.room ? page.room.attendanceLabel : ""
                    active: page.room !== null && page.room.attendanceSigned
                    onClicked: page.room.signAttendance()
                }
                RoomAction {
                    objectName: "handAction"
                    glyph: "\ue744"
                    text: page.room ? page.room.handLabel : ""
                    active: page.room !== null && page.room.handRaised
                    onClicked: page.room.toggleHand()
                }
                RoomAction {
                    objectName: "handoutsAction"
                    glyph: "\ue873"
                    text: page.room ? page.room.handoutsLabel : ""
                    active: page.room !== null && page.room.handoutsOpen
                    onClicked: page.room.openHandouts()
                }
                RoomAction {
                    objectName: "askAction"
                    glyph: "\ue8fd"
                    text: "提问"
                    onClicked: page.room.ask()
                }
            }

            InfoRow {
                objectName: "focusRow"
                title: "本节重点"
                text: "院校梯队 · 专业课匹配 · 直播答疑"
                badge: "跟进"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                TextField {
                    id: messageInput
                    objectName: "liveMessageInput"
                    Layout.fillWidth: true
                    placeholderText: "发送课堂消息或问题"
                    Accessible.name: placeholderText
                    text: page.room ? page.room.inputText : ""
                    onTextEdited: if (page.room) page.room.inputText = text
                    onAccepted: if (page.room) page.room.send()
                }
                PillButton {
                    objectName: "liveSendButton"
                    text: "发送"
                    onClicked: page.room.send()
                }
            }

            Repeater {
                model: page.room ? page.room.messages : []
                CardFrame {
                    id: message
                    required property string modelData
                    required property int index
                    objectName: "liveMessage_" + index
                    padding: 12
                    PlainLabel {
                        objectName: "liveMessageText"
                        Layout.fillWidth: true
                        text: message.modelData
                        color: Theme.ink
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item { implicitHeight: 16 }
        }
    }
}
