import QtQuick
import Veltrano.Ui

// The application window: the gates as its home and, above them, the window's layers.
//
// The first frame is the config gate's progress indicator and needs nothing from Qt Quick
// Controls, so the window is a plain Window and the layers above the gates (dialogs,
// message bar, guard, all in the Controls overlay) are made once that frame is on screen:
// the Controls plugins load after it. The Controls theme (the Material style with this
// app's colours and type face) is the same for every control through qtquickcontrols2.conf,
// popups in the overlay included.
Window {
    id: window
    // The process-wide objects (AppServices) that the screens bind to.
    required property AppServices services

    title: "岚舟教育"
    width: 1200
    height: 780
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    color: Theme.page

    ConfigGateView {
        anchors.fill: parent
        gate: window.services.configGate
        openContentSource: Qt.resolvedUrl("SessionGateView.qml")
        openContentProperties: ({
            gate: window.services.sessionGate,
            account: window.services.account,
            services: window.services
        })
    }

    Loader {
        id: layers
        objectName: "windowLayers"
        anchors.fill: parent
        active: false
        // An inactive loader keeps the source and properties and loads them once active.
        Component.onCompleted: setSource(Qt.resolvedUrl("WindowLayers.qml"), { services: window.services })
    }
    Connections {
        target: window
        enabled: !layers.active
        function onFrameSwapped() { layers.active = true }
    }
}
