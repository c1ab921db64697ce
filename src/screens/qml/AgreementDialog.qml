pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A modal agreement: title, scrollable body and one button that closes it.
Dialog {
    id: dialog
    property string body

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(600, parent ? parent.width - 48 : 600)
    height: Math.min(620, parent ? parent.height - 64 : 620)
    modal: true
    focus: true
    padding: 24

    background: Rectangle {
        radius: 16
        color: Theme.card
    }

    contentItem: ScrollView {
        objectName: dialog.objectName + "Body"
        clip: true
        contentWidth: availableWidth

        PlainLabel {
            width: parent.width
            text: dialog.body
            wrapMode: Text.Wrap
            font.pixelSize: 13
            lineHeight: 1.7
            color: Theme.ink
            Accessible.name: dialog.body
        }
    }

    footer: Item {
        implicitHeight: 76
        PillButton {
            objectName: dialog.objectName + "Close"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "我已了解"
            onClicked: dialog.close()
        }
    }
}
