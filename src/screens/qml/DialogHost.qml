pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Veltrano.Ui

// Draws the open question of the dialog service and hands the chosen button back.
Dialog {
    id: dialog
    required property DialogService service

    objectName: "dialogHost"
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: service.title
    // Closing by Escape or by the window counts as dismissing the question.
    onClosed: if (service.isOpen) service.choose("")

    // The style's title, as plain text: a title may come from outside (a material's name).
    header: PlainLabel {
        objectName: "dialogTitle"
        text: dialog.title
        visible: dialog.title.length > 0
        elide: Text.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        background: Rectangle {
            radius: 2
            color: dialog.Material.dialogColor
        }
    }

    // The host may be made while a question is already open.
    Component.onCompleted: if (dialog.service.isOpen) dialog.open()
    Connections {
        target: dialog.service
        function onRequestChanged() {
            if (dialog.service.isOpen)
                dialog.open()
            else
                dialog.close()
        }
    }

    contentItem: Column {
        spacing: 10
        PlainLabel {
            objectName: "dialogBody"
            width: parent.width
            text: dialog.service.body
            wrapMode: Text.Wrap
            color: Theme.inkSoft
            font.pixelSize: 14
        }
        SelectableText {
            objectName: "dialogDetail"
            width: parent.width
            visible: text.length > 0
            text: dialog.service.detail
            color: "#8A8378"
            font.pixelSize: 12
        }
    }

    // The buttons in their order, ending at the right edge.
    footer: Item {
        implicitWidth: buttons.implicitWidth
        implicitHeight: buttons.implicitHeight
        Row {
            id: buttons
            objectName: "dialogButtons"
            anchors.right: parent.right
            spacing: 8
            padding: 16
            Repeater {
                model: dialog.service.buttons
                delegate: PillButton {
                    required property string modelData
                    objectName: "dialogButton_" + modelData
                    text: modelData
                    filled: modelData === dialog.service.primaryButton
                    onClicked: dialog.service.choose(modelData)
                }
            }
        }
    }
}
