import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Behind the configuration gate: the sign-in screen, the portal with the pages pushed over
// it, or a progress page while signing out.
Item {
    id: view
    // The SessionGate.
    required property QtObject gate
    // The AccountSummary of the signed-in account.
    required property QtObject account
    // The AppServices that the portal and the pages above it bind to.
    required property QtObject services

    Component.onCompleted: gate.start()
    Component.onDestruction: gate.stop()

    BusyPage {
        objectName: "signingOutPage"
        anchors.fill: parent
        visible: view.gate.signingOut
    }
    Loader {
        objectName: "signInLoader"
        anchors.fill: parent
        active: !view.gate.signedIn && !view.gate.signingOut && view.gate.signInForm !== null
        sourceComponent: Component {
            SignInScreen { form: view.gate.signInForm }
        }
    }
    Loader {
        objectName: "signedInLoader"
        anchors.fill: parent
        active: view.gate.signedIn && !view.gate.signingOut
        sourceComponent: Component {
            // The study and live pages are pushed over the portal and popped when they close.
            StackView {
                id: stack
                objectName: "signedInStack"
                initialItem: portalPage

                Connections {
                    target: view.gate
                    function onClosePagesRequested() { stack.pop(null) }
                }

                Component {
                    id: playerPage
                    LessonPlayerPage {
                        onClosed: stack.pop()
                    }
                }
                Component {
                    id: liveRoomPage
                    LiveRoomPage {
                        onClosed: stack.pop()
                    }
                }
                Component {
                    id: portalPage
                    PortalShellView {
                        services: view.services
                        role: view.gate.role
                        onOpenStudy: courseId => stack.push(playerPage, { services: view.services, courseId: courseId })
                        onOpenLive: liveId => stack.push(liveRoomPage, { services: view.services, liveId: liveId })
                    }
                }
            }
        }
    }
}
