import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Veltrano.Ui

// Draws the open editor of a TextPrompt (editing a note or a bookmark): the text prefilled
// and focused, two to five lines, "取消" and "保存".
Dialog {
    id: dialog
    // The TextPrompt.
    property TextPrompt prompt

    objectName: "textPromptDialog"
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape
    // "保存" accepts and Escape or "取消" rejects; a replaced request closes the dialog itself.
    onAccepted: prompt.save(field.text)
    onRejected: prompt.cancel()
    onOpened: field.forceActiveFocus()

    header: PlainLabel {
        objectName: "textPromptTitle"
        text: dialog.prompt ? dialog.prompt.title : ""
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        background: Rectangle { color: dialog.Material.dialogColor }
    }
    background: Rectangle { radius: 16; color: dialog.Material.dialogColor }

    Connections {
        target: dialog.prompt
        function onRequestChanged() {
            if (dialog.prompt.isOpen) {
                field.text = dialog.prompt.text
                dialog.open()
            } else {
                dialog.close()
            }
        }
    }

    ScrollView {
        anchors.fill: parent
        implicitWidth: dialog.availableWidth
        implicitHeight: Math.max(field.font.pixelSize * 3.2, Math.min(field.implicitHeight, field.font.pixelSize * 7.5)) + 8
        TextArea {
            id: field
            objectName: "textPromptField"
            placeholderText: "输入内容"
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 14
            Accessible.name: placeholderText
            // The limit of what the backend stores; typing beyond it is cut.
            onTextChanged: {
                const limit = dialog.prompt ? dialog.prompt.maxLength : 0
                if (limit > 0 && text.length > limit)
                    remove(limit, text.length)
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        spacing: 8
        PillButton {
            objectName: "textPromptSave"
            text: "保存"
            onClicked: dialog.accept()
        }
        PillButton {
            objectName: "textPromptCancel"
            text: "取消"
            filled: false
            onClicked: dialog.reject()
        }
    }
}
