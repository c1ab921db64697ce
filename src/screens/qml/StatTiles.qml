import QtQuick
import QtQuick.Layouts
import Veltrano.Ui

// A row of figure tiles: label, value and note. Columns, tile width, value size and
// minimum height follow the width by StatTileLayout's rules.
Item {
    id: tiles
    // Maps of label, value and note.
    property var model: []

    Layout.fillWidth: true
    implicitHeight: flow.implicitHeight

    StatTileLayout {
        id: layout
        availableWidth: tiles.width
    }

    Flow {
        id: flow
        width: tiles.width
        spacing: layout.spacing

        Repeater {
            model: tiles.model
            Rectangle {
                id: tile
                required property var modelData
                readonly property bool hasNote: modelData.note.length > 0

                objectName: "statTile"
                width: layout.tileWidth // qmllint disable unqualified
                height: Math.max(layout.minimumHeightFor(hasNote), column.implicitHeight + 28) // qmllint disable unqualified
                radius: 16
                color: Theme.card
                border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label + " " + valueLabel.text + (hasNote ? " " + modelData.note : "")

                ColumnLayout {
                    id: column
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 4
                    PlainLabel {
                        Layout.fillWidth: true
                        text: tile.modelData.label
                        color: Theme.inkSoft
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    PlainLabel {
                        id: valueLabel
                        objectName: "statValue"
                        Layout.fillWidth: true
                        text: layout.valueText(tile.modelData.value) // qmllint disable unqualified
                        color: Theme.ink
                        font.pixelSize: layout.valueFontSizeFor(tile.modelData.value) // qmllint disable unqualified
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: tile.hasNote
                        text: tile.modelData.note
                        color: Theme.gold
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }
}
