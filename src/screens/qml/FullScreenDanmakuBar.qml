import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Veltrano.Ui

// The full-screen page's danmaku input: one line of at most 80 characters that the
// keyboard's send action submits, a button that closes the bar and "发送弹幕", which turns
// into a spinner while a send is under way. 24 from the left and 112 from the bottom, the
// screen's width less 48, kept within 240 ... 390.
Rectangle {
    id: bar
    objectName: "fullScreenDanmakuBar"
    required property FullScreenDanmaku danmaku
    // Takes the keyboard back when the field lets it go.
    property Item keyTarget: null

    x: 24
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 112
    width: Math.max(240, Math.min(390, (parent ? parent.width : 0) - 48))
    height: 48
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.66)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.18)

    Connections {
        target: bar.danmaku
        // The bar shows before the field can take the keys: wait until it is laid out.
        function onFocusRequested() { Qt.callLater(field.forceActiveFocus) }
        function onFocusReleased() {
            if (field.activeFocus && bar.keyTarget)
                bar.keyTarget.forceActiveFocus()
        }
        function onSent() { field.clear() }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 4
        spacing: 2
        TextField {
            id: field
            objectName: "fullScreenDanmakuField"
            width: parent.width - closeButton.width - sendButton.width - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "发送弹幕"
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.5)
            maximumLength: bar.danmaku.maxLength
            enabled: !bar.danmaku.busy
            color: "white"
            font.pixelSize: 14
            background: null
            Accessible.name: placeholderText
            onAccepted: bar.danmaku.send(text)
        }
        ToolButton {
            id: closeButton
            objectName: "fullScreenDanmakuClose"
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.glyphClose
            font.family: Theme.iconFamily
            font.pixelSize: 20
            Material.foreground: "white"
            Accessible.name: "关闭弹幕输入"
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            onClicked: bar.danmaku.closeBar()
        }
        ToolButton {
            id: sendButton
            objectName: "fullScreenDanmakuSend"
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.glyphSend
            font.family: Theme.iconFamily
            font.pixelSize: 20
            enabled: !bar.danmaku.busy
            Material.foreground: "white"
            Accessible.name: "发送弹幕"
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                BusyIndicator {
                    objectName: "fullScreenDanmakuSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: bar.danmaku.busy
                    running: visible
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: !bar.danmaku.busy
                    text: sendButton.text
                    font: sendButton.font
                    color: "white"
                    Accessible.ignored: true
                }
            }
            onClicked: bar.danmaku.send(field.text)
        }
    }
}
