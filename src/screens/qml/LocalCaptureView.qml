import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// Draws the open local capture dialog: the remaining count, the status and the three
// buttons. It is never dismissed by a click outside; Escape closes it only while idle.
Dialog {
    id: view
    // The open dialog, or null.
    property LocalCaptureDialog capture

    objectName: "localCaptureView"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: capture !== null

    header: PlainLabel {
        objectName: "localCaptureTitle"
        text: view.capture ? view.capture.title : ""
        padding: 24
        bottomPadding: 8
        font.bold: true
        font.pixelSize: 17
        background: Rectangle { color: view.Material.dialogColor; radius: 16 }
    }
    background: Rectangle { radius: 16; color: view.Material.dialogColor }

    Shortcut {
        enabled: view.visible && view.capture !== null
        sequence: "Escape"
        onActivated: view.capture.close()
    }

    ColumnLayout {
        width: view.availableWidth
        spacing: 10
        ProgressBar {
            objectName: "localCaptureProgress"
            Layout.fillWidth: true
            indeterminate: true
            visible: view.capture !== null && view.capture.busy
        }
        PlainLabel {
            objectName: "localCaptureRemaining"
            Layout.fillWidth: true
            text: view.capture ? view.capture.remainingText : ""
            visible: text !== ""
            color: Theme.gold
            font.bold: true
        }
        PlainLabel {
            objectName: "localCaptureStatus"
            Layout.fillWidth: true
            text: view.capture ? view.capture.status : ""
            wrapMode: Text.Wrap
            color: Theme.inkSoft
            font.pixelSize: 14
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 28
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PillButton {
                filled: false
                objectName: "localCaptureClose"
                text: "关闭"
                enabled: view.capture !== null && view.capture.closeEnabled
                onClicked: view.capture.close()
            }
            PillButton {
                filled: false
                objectName: "localCaptureBookmark"
                text: "仅收藏时间点"
                visible: view.capture !== null && view.capture.bookmarkShown
                enabled: view.capture !== null && !view.capture.busy
                onClicked: view.capture.keepBookmark()
            }
            PillButton {
                objectName: "localCaptureMain"
                text: view.capture ? view.capture.mainButtonText : ""
                enabled: view.capture !== null && view.capture.mainEnabled
                onClicked: view.capture.pressMain()
            }
        }
    }
}
