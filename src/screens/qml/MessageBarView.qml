pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The one-line transient message at the bottom of the window.
Rectangle {
    id: bar
    property string text: ""

    objectName: "messageBar"
    visible: text.length > 0
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: 48
    radius: 12
    color: Theme.ink

    PlainLabel {
        objectName: "messageText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: bar.text
        color: "white"
        font.pixelSize: 14
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
