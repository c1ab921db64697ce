import QtQuick
import Veltrano.Ui

// The simulated brightness over a video: black darkens, white lightens; nothing near 1.
Item {
    id: veil
    required property PictureSettings picture

    Rectangle {
        objectName: "darkVeil"
        anchors.fill: parent
        color: "black"
        opacity: veil.picture.darkVeilOpacity
        visible: opacity > 0
    }
    Rectangle {
        objectName: "lightVeil"
        anchors.fill: parent
        color: "white"
        opacity: veil.picture.lightVeilOpacity
        visible: opacity > 0
    }
}
