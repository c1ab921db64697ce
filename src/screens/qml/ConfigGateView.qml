import QtQuick
import Veltrano.Ui

// The first gate: a progress indicator while the configuration is fetched, then the
// blocked screen or what lies behind the gate.
Item {
    id: view
    required property ConfigGate gate
    // What the open gate shows: a QML file, compiled only when the gate first opens, so that
    // the first frame never waits for the types behind the gate (sign-in, portal, pages),
    // and the initial properties it is created with.
    property url openContentSource
    property var openContentProperties: ({})

    property bool started: false

    // The configuration is fetched once the first frame is on screen, so that the window
    // appears at once and the network work does not hold up start-up.
    Connections {
        target: view.Window.window
        enabled: !view.started
        function onFrameSwapped() {
            view.started = true
            view.gate.start()
        }
    }

    BusyPage {
        anchors.fill: parent
        visible: view.gate.checking
    }
    // The screens behind the progress indicator are given as files, loaded only when shown,
    // so that the first frame does not wait for them or for the Controls they use.
    Loader {
        anchors.fill: parent
        active: !view.gate.checking && view.gate.blocked
        Component.onCompleted: setSource(Qt.resolvedUrl("BlockedScreen.qml"), { gate: view.gate })
    }
    Loader {
        objectName: "openGateContent"
        anchors.fill: parent
        active: !view.gate.checking && !view.gate.blocked
        // An inactive loader keeps the source and properties and loads them once active.
        Component.onCompleted: setSource(view.openContentSource, view.openContentProperties)
    }
}
