pragma ComponentBehavior: Bound
import QtQuick

// A circular progress indicator made of plain Qt Quick items: three quarters of a ring in
// the accent colour, turning. It looks like the Controls indicator but needs nothing from
// Qt Quick Controls, so the first frame can show it before the Controls plugins load.
Item {
    id: spinner
    property bool running: true
    property color color: Theme.gold
    property real thickness: 4

    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.Indicator
    Accessible.name: "加载中"

    // One whole ring; the clipping items around it show the parts of it that are drawn.
    component Ring: Rectangle {
        width: ring.width
        height: ring.height
        radius: width / 2
        color: "transparent"
        border.width: spinner.thickness
        border.color: spinner.color
        antialiasing: true
    }

    Item {
        id: ring
        anchors.centerIn: parent
        width: Math.min(spinner.width, spinner.height) - 4
        height: width
        visible: spinner.running

        Item { // the left half
            width: ring.width / 2
            height: ring.height
            clip: true
            Ring {}
        }
        Item { // the top right quarter
            x: ring.width / 2
            width: ring.width / 2
            height: ring.height / 2
            clip: true
            Ring { x: -ring.width / 2 }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
