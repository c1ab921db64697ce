import QtQuick
import QtQuick.Controls

// The one-line transient message at the bottom of the window.
//
// A Loader creates this file's component. Qt 6.4 cannot create bound components there
// (pragma ComponentBehavior), so the line that reaches this file's id from inside the
// component is exempt from qmllint's unqualified-access check.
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

    // Created only when shown: text loads the fonts, which the first frame (it shows none)
    // would otherwise wait for.
    Loader {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        active: bar.visible
        sourceComponent: Component {
            PlainLabel {
                objectName: "messageText"
                verticalAlignment: Text.AlignVCenter
                text: bar.text // qmllint disable unqualified
                color: "white"
                font.pixelSize: 14
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
