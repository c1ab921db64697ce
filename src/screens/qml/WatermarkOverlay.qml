pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Veltrano.Ui

// The identity watermark over a video area: a grid of rotated copies of the text and,
// where the host allows it, a badge in the lower right corner. Clipped to its host and
// transparent to input, so taps and drags reach the player below.
Item {
    id: overlay
    objectName: "watermarkOverlay"

    // The current WatermarkPolicy; hosts bind it to the policy holder.
    required property watermarkPolicy policy
    // Writes the text and gives the time.
    required property WatermarkTextSource textSource
    property bool badgeAllowed: false
    property real badgeBottomInset: 18

    readonly property string watermarkText: shownText.text

    anchors.fill: parent
    visible: policy.enabled
    enabled: false
    clip: true

    WatermarkText {
        id: shownText
        source: overlay.textSource
        policy: overlay.policy
    }

    QtObject {
        id: d
        readonly property int columns: overlay.policy.columnCount
        readonly property real cellWidth: overlay.width / columns
        readonly property real cellHeight: cellWidth / 2.7
    }

    Grid {
        id: tiles
        columns: d.columns
        spacing: 0
        Repeater {
            model: overlay.policy.tileCount
            Item {
                objectName: "watermarkTile"
                width: d.cellWidth
                height: d.cellHeight

                Item {
                    anchors.centerIn: parent
                    width: parent.width
                    height: tileText.implicitHeight
                    rotation: -0.42 * 180 / Math.PI

                    // Shadow: the same text one half pixel down and right.
                    PlainLabel {
                        x: 0.5
                        y: 0.5
                        width: parent.width
                        text: overlay.watermarkText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: overlay.policy.shadowColor
                        font.weight: Font.Black
                        font.letterSpacing: 0
                        Accessible.ignored: true
                    }
                    PlainLabel {
                        id: tileText
                        objectName: "watermarkTileText"
                        width: parent.width
                        text: overlay.watermarkText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: overlay.policy.textColor
                        font.weight: Font.Black
                        font.letterSpacing: 0
                    }
                }
            }
        }
    }

    Rectangle {
        id: badge
        objectName: "watermarkBadge"
        visible: overlay.badgeAllowed && overlay.policy.showBadge
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.bottom: parent.bottom
        anchors.bottomMargin: overlay.badgeBottomInset
        width: badgeRow.implicitWidth + 16
        height: badgeRow.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.32)

        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 4
            PlainLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.glyphShield
                font.family: Theme.iconFamily
                font.pixelSize: 11
                color: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.8)
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "watermarkBadgeText"
                anchors.verticalCenter: parent.verticalCenter
                text: overlay.watermarkText
                color: Qt.rgba(1, 1, 1, 0.82)
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }
}
