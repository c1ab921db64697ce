import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// Draws the open cloud capture dialog: the title with the allowance, the picture once the
// job has one, the status and the buttons the dialog offers. Escape is "关闭".
Dialog {
    id: view
    // The open dialog, or null.
    property CloudCaptureDialog capture

    objectName: "cloudCaptureView"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(620, (parent ? parent.width : 620) - 32)
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: capture !== null

    header: PlainLabel {
        objectName: "cloudCaptureTitle"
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
            objectName: "cloudCaptureProgress"
            Layout.fillWidth: true
            indeterminate: true
            visible: view.capture !== null && view.capture.loading
        }
        Image {
            id: picture
            objectName: "cloudCapturePicture"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? width * 9 / 16 : 0
            // Loading or shown; an address that is not https stays empty and counts as missing.
            visible: view.capture !== null && view.capture.hasPicture
                     && (status === Image.Loading || status === Image.Ready)
            source: view.capture ? view.capture.previewUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        PlainLabel {
            objectName: "cloudCapturePreviewMissing"
            Layout.fillWidth: true
            text: "预览未加载，可尝试保存图片"
            visible: view.capture !== null && view.capture.hasPicture && !picture.visible
            color: Theme.inkSoft
        }
        PlainLabel {
            objectName: "cloudCaptureStatus"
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
                objectName: "cloudCaptureClose"
                text: "关闭"
                onClicked: view.capture.close()
            }
            PillButton {
                filled: false
                objectName: "cloudCaptureBookmark"
                text: "仅收藏时间点"
                visible: view.capture !== null && view.capture.bookmarkShown
                enabled: view.capture !== null && !view.capture.loading
                onClicked: view.capture.keepBookmark()
            }
            PillButton {
                filled: false
                objectName: "cloudCaptureRetryQuota"
                text: "重试读取额度"
                visible: view.capture !== null && view.capture.retryQuotaShown
                enabled: view.capture !== null && !view.capture.loading
                onClicked: view.capture.retryQuota()
            }
            PillButton {
                objectName: "cloudCaptureMain"
                text: view.capture ? view.capture.mainButtonText : ""
                enabled: view.capture !== null && view.capture.mainEnabled
                onClicked: view.capture.pressMain()
            }
        }
    }
}
