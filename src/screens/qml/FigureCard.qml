pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One figure in a row of equal cards: a caption, the value and, when given, its unit.
CardFrame {
    id: figure
    property string name
    property string caption
    property string value
    property string unit

    Layout.preferredWidth: 100
    Layout.fillHeight: true
    padding: 14
    spacing: 2

    PlainLabel {
        text: figure.caption
        color: Theme.inkSoft
        font.pixelSize: 12
    }
    PlainLabel {
        objectName: "figure_" + figure.name
        Layout.fillWidth: true
        text: figure.value
        color: Theme.ink
        font.pixelSize: 19
        font.weight: Font.Bold
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    PlainLabel {
        visible: figure.unit.length > 0
        text: figure.unit
        color: Theme.inkSoft
        font.pixelSize: 11
    }
}
