import QtQuick

// A page showing only a centred circular progress indicator.
Item {
    BusySpinner {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        running: parent.visible
    }
}
