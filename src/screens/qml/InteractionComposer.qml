import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// One text entry of the interaction panels: a rounded field of one to three lines and a
// tonal button. Pressing the button hands the trimmed text on; the field keeps it until the
// host says it was accepted, so a refused or failed send loses nothing.
RowLayout {
    id: composer
    property alias hint: field.placeholderText
    property alias buttonText: button.text
    property alias text: field.text

    signal submitted(string text)

    // The text sent was accepted: the field empties unless the student has typed on meanwhile.
    function accept(text: string) {
        if (field.text.trim() === text)
            field.clear()
    }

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
        Accessible.name: text
        onClicked: {
            const trimmed = field.text.trim()
            if (trimmed !== "")
                composer.submitted(trimmed)
        }
    }
}
