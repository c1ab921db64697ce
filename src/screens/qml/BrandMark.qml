import QtQuick

// The brand image in a white rounded square, at the head of every console page.
Rectangle {
    implicitWidth: 38
    implicitHeight: 38
    radius: 10
    color: "white"
    border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        anchors.margins: 4
        source: "qrc:/brand/logo.jpg"
        sourceSize.width: 76
        sourceSize.height: 76
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
