pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The bottom sheet "播放速度" of a control layer: the eight rates with a check mark on the
// current one. Choosing one closes the sheet and applies the rate; a tap beside the sheet
// or Escape dismisses it without a change.
Item {
    id: sheet
    objectName: "speedSheet"
    required property PlayerControls controls
    required property RateChoices choices

    // Takes the keys back when the sheet closes.
    property Item keyTarget: null

    visible: controls.speedSheetOpen
    onVisibleChanged: {
        if (visible) {
            list.forceActiveFocus()
        } else {
            // A closed sheet keeps no focus, or Space would choose a rate on it.
            list.focus = false
            if (sheet.keyTarget)
                sheet.keyTarget.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.controls.closeSpeedMenu()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Math.max(0, (parent.width - 520) / 2)
        anchors.rightMargin: anchors.leftMargin
        height: Math.min(parent.height - 24, column.implicitHeight + 24)
        radius: 18
        color: Theme.card
        // Clicks on the sheet stay on it.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "播放速度"
                color: Theme.ink
                font.pixelSize: 16
                font.bold: true
            }
            ListView {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: contentHeight
                clip: true
                model: sheet.choices
                keyNavigationEnabled: true
                Keys.onEscapePressed: sheet.controls.closeSpeedMenu()
                delegate: ItemDelegate {
                    id: entry
                    required property string label
                    required property double rate
                    // The entry of the current rate; not checkable, so a click never sets it.
                    required checked
                    objectName: "rate_" + label
                    width: ListView.view.width
                    height: 40
                    Accessible.name: "倍速 " + label + (checked ? " 当前" : "")
                    onClicked: sheet.controls.chooseRate(rate)
                    contentItem: RowLayout {
                        PlainLabel {
                            Layout.fillWidth: true
                            text: entry.label
                            color: Theme.ink
                            font.pixelSize: 15
                            font.bold: entry.checked
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: entry.checked
                            text: Theme.glyphCheck
                            font.family: Theme.iconFamily
                            font.pixelSize: 20
                            color: Theme.gold
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
