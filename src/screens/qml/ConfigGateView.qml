import QtQuick
import QtQuick.Controls

// The first gate: a progress indicator while the configuration is fetched, then the
// blocked screen or what lies behind the gate.
Item {
    id: view
    required property QtObject gate
    // What the open gate shows.
    property Component openContent

    Component.onCompleted: gate.start()

    BusyPage {
        anchors.fill: parent
        visible: view.gate.checking
    }
    Loader {
        anchors.fill: parent
        active: !view.gate.checking && view.gate.blocked
        sourceComponent: Component {
            BlockedScreen { gate: view.gate }
        }
    }
    Loader {
        objectName: "openGateContent"
        anchors.fill: parent
        active: !view.gate.checking && !view.gate.blocked
        sourceComponent: view.openContent
    }
}
