import QtQuick
import Veltrano.Ui

// The gestures over a video, reported to its control layer: a tap shows or hides the
// controls, a double tap plays or pauses, a vertical drag changes the brightness (left
// half) or the volume (right half), a horizontal drag ends in a fling, and a long press in
// a side zone boosts the rate, locking it when slid to the right. The thresholds, the
// fling's speed and what the commands do are the control layer's.
MouseArea {
    id: area

    required property PlayerControls controls
    // The side zones: the outer `zoneShare` of the width on each side, between these insets.
    property real zoneTop: 0
    property real zoneBottom: 0
    property real zoneShare: 0.5
    // A double tap outside the side zones plays or pauses too.
    property bool doubleTapAnywhere: true
    // Side zones react only while the lesson is ready.
    property bool zonesActive: true

    // Pixels a press may move and still count as a tap.
    readonly property real tapSlop: 8

    QtObject {
        id: d
        property real startX: 0
        property real startY: 0
        property real lastY: 0
        // "" until the press moves beyond the tap slop, then "vertical" or "horizontal".
        property string axis: ""
        property bool boosting: false
        property bool inZone: false

        function zoneAt(x, y) {
            if (!area.zonesActive || y < area.zoneTop || y > area.height - area.zoneBottom)
                return false
            return x < area.width * area.zoneShare || x > area.width * (1 - area.zoneShare)
        }
    }

    Timer {
        id: singleTap
        interval: 260
        onTriggered: area.controls.toggleControls()
    }

    // The controls stay while a press on the video lasts.
    onPressedChanged: area.controls.setPressHeld(pressed)
    onPressed: mouse => {
        d.startX = mouse.x
        d.startY = mouse.y
        d.lastY = mouse.y
        d.axis = ""
        d.boosting = false
        d.inZone = d.zoneAt(mouse.x, mouse.y)
        area.controls.startSwipe(mouse.x)
    }
    onPressAndHold: {
        if (d.inZone && d.axis === "") {
            d.boosting = true
            area.controls.pressBoost()
        }
    }
    onPositionChanged: mouse => {
        if (d.boosting) {
            area.controls.slideBoost(mouse.x - d.startX)
            return
        }
        const dx = mouse.x - d.startX
        const dy = mouse.y - d.startY
        if (d.axis === "" && Math.hypot(dx, dy) > area.tapSlop)
            d.axis = Math.abs(dy) > Math.abs(dx) ? "vertical" : "horizontal"
        if (d.axis === "vertical") {
            area.controls.verticalDrag(d.startX, area.width, mouse.y - d.lastY)
            d.lastY = mouse.y
        } else if (d.axis === "horizontal") {
            area.controls.moveSwipe(mouse.x)
        }
    }
    onReleased: mouse => {
        if (d.boosting) {
            d.boosting = false
            area.controls.releaseBoost()
            return
        }
        if (d.axis === "horizontal") {
            area.controls.endSwipe(mouse.x)
            return
        }
        if (d.axis !== "")
            return
        if (singleTap.running) {
            singleTap.stop()
            if (area.doubleTapAnywhere || d.inZone)
                area.controls.togglePlay()
        } else {
            singleTap.start()
        }
    }
    onCanceled: {
        if (d.boosting) {
            d.boosting = false
            area.controls.releaseBoost()
        }
    }
}
