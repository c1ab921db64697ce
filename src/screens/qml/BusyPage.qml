pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A page showing only a centred circular progress indicator.
Item {
    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        running: parent.visible
        Accessible.name: "加载中"
    }
}
