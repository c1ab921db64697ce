import QtQuick
import QtQuick.Controls
import Veltrano.Ui

// The layers above every screen: the dialog host, the message bar and the security guard.
// They live in the Controls overlay, which holds the popups, so that the message bar and
// the guard stay above dialogs, the guard on top.
//
// A Loader creates this file's components. Qt 6.4 cannot create bound components there
// (pragma ComponentBehavior), so the line that reaches this file's id from inside a
// component is exempt from qmllint's unqualified-access check.
Item {
    id: layers
    required property AppServices services

    // Made at the first question (also one asked before these layers were made): the
    // dialog's labels load the fonts.
    Loader {
        id: dialogLoader
        parent: Overlay.overlay
        anchors.fill: parent
        active: layers.services.dialogs.isOpen
        sourceComponent: Component {
            Item {
                DialogHost {
                    service: layers.services.dialogs // qmllint disable unqualified
                }
            }
        }
        // Kept once made, so that closing a question does not tear the host down.
        onLoaded: active = true
    }

    MessageBarView {
        parent: Overlay.overlay
        z: 900
        text: layers.services.messageBar.text
    }

    GuardOverlay {
        objectName: "guardOverlay"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000
        shieldActive: layers.services.securityGuard.riskActive
        bannerText: layers.services.securityGuard.notice
    }
}
