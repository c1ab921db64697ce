import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Behind the configuration gate: the sign-in screen, the signed-in pages, or a progress
// page while signing out.
Item {
    id: view
    // The SessionGate.
    required property QtObject gate
    // The AccountSummary of the signed-in account.
    required property QtObject account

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
        active: !view.gate.signedIn && !view.gate.signingOut && view.gate.signInController !== null
        sourceComponent: Component {
            SignInScreen { controller: view.gate.signInController }
        }
    }
    Loader {
        objectName: "signedInLoader"
        anchors.fill: parent
        active: view.gate.signedIn && !view.gate.signingOut
        sourceComponent: Component {
            // Stands in for the portal until it exists: who is signed in, and sign-out.
            Item {
                objectName: "signedInPage"
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 18
                    Label {
                        objectName: "signedInName"
                        Layout.alignment: Qt.AlignHCenter
                        text: view.account.displayName
                        color: Theme.ink
                        font.pixelSize: 24
                        font.bold: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: view.account.maskedPhone
                        color: Theme.inkSoft
                    }
                    PillButton {
                        objectName: "signOutButton"
                        Layout.alignment: Qt.AlignHCenter
                        text: "退出登录"
                        onClicked: view.gate.requestSignOut()
                    }
                }
            }
        }
    }
}
