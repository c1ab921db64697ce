pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Veltrano.Ui

// Replaces every other screen while the client is switched off or too old to run.
Item {
    id: screen
    required property ConfigGate gate

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(520, screen.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (parent.height - implicitHeight) / 2)
            spacing: 16

            PlainLabel {
                objectName: "blockedIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.gate.updateRequired ? Theme.glyphUpdate : Theme.glyphMaintenance
                font.family: Theme.iconFamily
                font.pixelSize: 72
                color: Theme.gold
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "blockedTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.gate.title
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            PlainLabel {
                objectName: "blockedBody"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.gate.body
                font.pixelSize: 15
                color: Theme.inkSoft
                wrapMode: Text.Wrap
                lineHeight: 1.4
            }
            Column {
                visible: screen.gate.downloadLink.length > 0
                width: parent.width
                spacing: 8
                PillButton {
                    objectName: "downloadButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "立即下载更新"
                    onClicked: screen.gate.openDownload()
                }
                SelectableText {
                    objectName: "downloadLink"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.gate.downloadLink
                    color: Theme.inkSoft
                    font.pixelSize: 13
                    font.family: Theme.fontFamily
                }
            }
            PillButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                filled: false
                text: "重试"
                onClicked: screen.gate.retry()
            }
            PlainLabel {
                objectName: "blockedFooter"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.gate.footer
                font.pixelSize: 12
                color: Theme.inkSoft
                wrapMode: Text.Wrap
            }
        }
    }
}
