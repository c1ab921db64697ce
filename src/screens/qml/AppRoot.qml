import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Veltrano.Ui

// The application window: the gates as its home, the message bar and dialogs, and the
// guard layers above all of them.
//
// A Loader or the stack view creates this file's components. Qt 6.4 cannot create bound
// components there (pragma ComponentBehavior), so the lines that reach this file's ids
// from inside a component are exempt from qmllint's unqualified-access check.
ApplicationWindow {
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
    font.family: Theme.fontFamily
    Material.theme: Material.Light
    Material.accent: Theme.gold
    Material.primary: Theme.gold
    Material.background: Theme.page
    Material.foreground: Theme.ink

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

    // Made at the first question: the dialog's labels load the fonts, which the first frame
    // (it shows none) would otherwise wait for.
    Loader {
        id: dialogLoader
        parent: Overlay.overlay
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            Item {
                DialogHost {
                    service: window.services.dialogs // qmllint disable unqualified
                }
            }
        }
        Connections {
            target: window.services.dialogs
            function onRequestChanged() { dialogLoader.active = true }
        }
    }

    // Above popups: the overlay layer holds dialogs, so the message bar and the guard
    // live there too, the guard on top.
    MessageBarView {
        parent: Overlay.overlay
        z: 900
        text: window.services.messageBar.text
    }

    GuardOverlay {
        objectName: "guardOverlay"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000
        shieldActive: window.services.securityGuard.riskActive
        bannerText: window.services.securityGuard.notice
    }
}
