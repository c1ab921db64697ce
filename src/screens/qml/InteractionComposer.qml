import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// One text entry of the interaction panels: a rounded field of one to three lines and a
// tonal button. Pressing the button hands the trimmed text on; when `clearsOnSubmit` the
// field empties at once (posts and notes), otherwise the host clears it once the send has
// succeeded (danmaku).
RowLayout {
    id: composer
    property alias hint: field.placeholderText
    property alias buttonText: button.text
    property alias text: field.text
    property bool clearsOnSubmit: true
    property bool busy: false

    signal submitted(string text)

    function clear() { field.clear() }

    spacing: 8

    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(field.implicitHeight, field.font.pixelSize * 4.6 + 16)
        TextArea {
            id: field
            objectName: composer.objectName + "Field"
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 14
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            Accessible.name: placeholderText
            background: Rectangle {
                radius: 14
                color: "#F4EFE4"
                border.width: field.activeFocus ? 2 : 0
                border.color: Theme.gold
            }
        }
    }
    PillButton {
        id: button
        objectName: composer.objectName + "Button"
        filled: false
        tonal: true
        enabled: !composer.busy
        Accessible.name: text
        onClicked: {
            const trimmed = field.text.trim()
            if (trimmed === "")
                return
            if (composer.clearsOnSubmit)
                field.clear()
            composer.submitted(trimmed)
        }
    }
}
