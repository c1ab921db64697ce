import QtQuick
import QtQuick.Controls

// The security layers above every screen, dialogs and the message bar included: the
// privacy shield while a recording risk is active and the notice banner.
Item {
    id: guard
    property bool shieldActive: false
    property string bannerText: ""
    property real topInset: 0

    Rectangle {
        id: shield
        objectName: "privacyShield"
        anchors.fill: parent
        visible: guard.shieldActive
        color: Theme.shield

        // Takes every press, click, wheel and hover so nothing below can be used.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: function(wheel) { wheel.accepted = true }
        }

        // Created only when shown: shaping the Chinese text early would slow down start-up.
        Loader {
            anchors.centerIn: parent
            active: guard.shieldActive
            sourceComponent: Component {
                Column {
                    spacing: 12
                    PlainLabel {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Theme.glyphShield
                        font.family: Theme.iconFamily
                        font.pixelSize: 40
                        color: Qt.rgba(1, 1, 1, 0.7)
                        Accessible.ignored: true
                    }
                    PlainLabel {
                        objectName: "shieldText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: "岚舟教育安全播放中\n请回到本应用窗口继续"
                        color: "white"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        lineHeight: 1.5
                    }
                }
            }
        }
    }

    Rectangle {
        id: banner
        objectName: "securityBanner"
        visible: guard.bannerText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: guard.topInset + 12
        width: Math.min(420, parent.width - 32)
        height: bannerContent.implicitHeight + 24
        radius: 18
        color: Theme.bannerCard
        border.color: Qt.rgba(1, 1, 1, 0.24)
        border.width: 1

        Rectangle { // soft shadow
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            anchors.bottomMargin: -6
            radius: parent.radius + 2
            color: Qt.rgba(0, 0, 0, 0.18)
        }

        // Created only when shown, like the shield's text: text loads the fonts, which the
        // first frame (it shows none) would otherwise wait for.
        Loader {
            id: bannerContent
            anchors.centerIn: parent
            width: parent.width - 32
            active: banner.visible
            sourceComponent: Component {
                Row {
                    spacing: 8
                    PlainLabel {
                        id: bannerGlyph
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.glyphShield
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: Theme.gold
                        Accessible.ignored: true
                    }
                    PlainLabel {
                        objectName: "bannerText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - bannerGlyph.width - parent.spacing
                        text: guard.bannerText // qmllint disable unqualified
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.ExtraBold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
