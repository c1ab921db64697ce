import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Draws the open question of the dialog service and hands the chosen button back.
Dialog {
    id: dialog
    property QtObject service

    objectName: "dialogHost"
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: service ? service.title : ""
    // Closing by Escape or by the window counts as dismissing the question.
    onClosed: if (service && service.isOpen) service.choose("")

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
            text: dialog.service ? dialog.service.body : ""
            wrapMode: Text.Wrap
            color: Theme.inkSoft
            font.pixelSize: 14
        }
        SelectableText {
            objectName: "dialogDetail"
            width: parent.width
            visible: text.length > 0
            text: dialog.service ? dialog.service.detail : ""
            color: "#8A8378"
            font.pixelSize: 12
        }
    }

    footer: Row {
        objectName: "dialogButtons"
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        Repeater {
            // Right to left, so the last button sits at the right edge.
            model: dialog.service ? dialog.service.buttons.slice().reverse() : []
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
