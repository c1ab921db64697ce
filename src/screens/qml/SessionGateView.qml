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
    // The AppServices, for the course list and the player; the list stays empty without them.
    property QtObject services: null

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
            // The player pages are pushed over the signed-in page and popped when they close.
            StackView {
                id: stack
                objectName: "signedInStack"
                initialItem: signedInPage

                Component {
                    id: playerPage
                    LessonPlayerPage {
                        onClosed: stack.pop()
                    }
                }

                // Stands in for the portal until it exists: who is signed in, the courses,
                // and sign-out.
                Component {
                    id: signedInPage
                    Item {
                        objectName: "signedInPage"
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.topMargin: 40
                            anchors.bottomMargin: 32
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
                            ListView {
                                id: courseList
                                objectName: "courseList"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.fillHeight: true
                                Layout.preferredWidth: Math.min(640, view.width - 48)
                                clip: true
                                spacing: 10
                                model: view.services && view.services.catalogue ? view.services.catalogue.courses : []
                                ScrollBar.vertical: ScrollBar {}
                                delegate: Rectangle {
                                    objectName: "courseRow_" + modelData.courseId
                                    width: courseList.width
                                    height: 76
                                    radius: 12
                                    color: Theme.card
                                    border.width: 1
                                    border.color: Qt.rgba(0, 0, 0, 0.06)
                                    RowLayout {
                                        anchors.fill: parent
                                        anchors.leftMargin: 20
                                        anchors.rightMargin: 16
                                        spacing: 16
                                        Label {
                                            objectName: "courseTitle"
                                            Layout.fillWidth: true
                                            text: modelData.title
                                            color: Theme.ink
                                            font.pixelSize: 16
                                            font.bold: true
                                            elide: Text.ElideRight
                                        }
                                        Label {
                                            objectName: "courseProgress"
                                            text: Math.round(modelData.progress * 100) + "%"
                                            color: Theme.inkSoft
                                            font.pixelSize: 14
                                        }
                                        PillButton {
                                            objectName: "startStudyButton_" + modelData.courseId
                                            text: "开始学习"
                                            Accessible.name: "开始学习 " + modelData.title
                                            onClicked: stack.push(playerPage, {
                                                services: view.services,
                                                courseId: modelData.courseId
                                            })
                                        }
                                    }
                                }
                                Label {
                                    objectName: "courseListEmpty"
                                    anchors.centerIn: parent
                                    visible: courseList.count === 0
                                    text: "暂无课程"
                                    color: Theme.inkSoft
                                }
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
    }
}
