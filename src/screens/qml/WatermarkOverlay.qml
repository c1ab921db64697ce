import QtQuick
import QtQuick.Controls

// The identity watermark over a video area: a grid of rotated copies of the text and,
// where the host allows it, a badge in the lower right corner. Clipped to its host and
// transparent to input, so taps and drags reach the player below.
Item {
    id: overlay
    objectName: "watermarkOverlay"

    // The current WatermarkPolicy; hosts bind it to the policy holder.
    property var policy
    // Writes the text and gives the time (WatermarkTextSource).
    property QtObject textSource
    property bool badgeAllowed: false
    property real badgeBottomInset: 18

    // The time the text shows: taken at creation, refreshed by the timer below.
    property double shownTimeMs: 0
    readonly property string watermarkText: d.text

    anchors.fill: parent
    visible: policy !== undefined && policy.enabled
    enabled: false
    clip: true

    QtObject {
        id: d
        property string text: ""
        readonly property int columns: overlay.policy ? overlay.policy.columnCount : 2
        readonly property real cellWidth: overlay.width / columns
        readonly property real cellHeight: cellWidth / 2.7
    }

    function refreshText() {
        if (textSource && policy !== undefined)
            d.text = textSource.textAt(policy, shownTimeMs)
    }

    Component.onCompleted: {
        if (textSource)
            shownTimeMs = textSource.nowMs()
        refreshText()
    }
    onPolicyChanged: refreshText()
    onTextSourceChanged: refreshText()

    Connections {
        target: overlay.textSource
        function onIdentityChanged() { overlay.refreshText() }
    }

    Timer {
        interval: overlay.textSource ? overlay.textSource.refreshIntervalMs : 30000
        repeat: true
        running: overlay.visible && overlay.textSource !== null
        onTriggered: {
            overlay.shownTimeMs = overlay.textSource.nowMs()
            overlay.refreshText()
        }
    }

    Grid {
        id: tiles
        columns: d.columns
        spacing: 0
        Repeater {
            model: overlay.policy ? overlay.policy.tileCount : 0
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
                        text: d.text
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
                        text: d.text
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
        visible: overlay.badgeAllowed && overlay.policy !== undefined && overlay.policy.showBadge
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
                text: d.text
                color: Qt.rgba(1, 1, 1, 0.82)
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }
    }
}
