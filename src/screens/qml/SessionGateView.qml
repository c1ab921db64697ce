import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// Behind the configuration gate: the sign-in screen, the portal with the pages pushed over
// it, or a progress page while signing out.
//
// A Loader or the stack view creates this file's components. Qt 6.4 cannot create bound
// components there (pragma ComponentBehavior), so the lines that reach this file's ids
// from inside a component are exempt from qmllint's unqualified-access check.
Item {
    id: view
    required property SessionGate gate
    // The signed-in account.
    required property AccountSummary account
    // The AppServices that the portal and the pages above it bind to.
    required property AppServices services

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
            SignInScreen { form: view.gate.signInForm } // qmllint disable unqualified
        }
    }
    Loader {
        objectName: "signedInLoader"
        anchors.fill: parent
        active: view.gate.signedIn && !view.gate.signingOut
        sourceComponent: Component {
            // The study and live pages, and the owners' live console and detail pages, are pushed
            // over the portal and popped when they close.
            StackView {
                id: stack
                objectName: "signedInStack"
                initialItem: portalPage

                Connections {
                    target: view.gate // qmllint disable unqualified
                    function onClosePagesRequested() { stack.pop(null) }
                }

                // The one way into a course: the portal's buttons open it at the lesson to
                // resume; the learning archive gives a lesson and a position.
                function openStudyPage(courseId: string, initialLessonId: string, initialPositionMs: real) {
                    stack.push(studyPage, { services: view.services, courseId: courseId, // qmllint disable unqualified
                                            initialLessonId: initialLessonId,
                                            initialPositionMs: initialPositionMs })
                }

                Component {
                    id: studyPage
                    StudyPage {
                        onClosed: stack.pop() // qmllint disable unqualified
                    }
                }
                Component {
                    id: liveRoomPage
                    LiveRoomPage {
                        onClosed: stack.pop() // qmllint disable unqualified
                    }
                }
                Component {
                    id: archivePage
                    LearningArchiveView {
                        onClosed: stack.pop() // qmllint disable unqualified
                        onOpenStudyPage: (courseId, lessonId, positionMs) => stack.openStudyPage(courseId, lessonId, positionMs) // qmllint disable unqualified
                    }
                }
                Component {
                    id: consoleDetailPage
                    ConsoleDetailPage {
                        onClosed: stack.pop() // qmllint disable unqualified
                    }
                }
                Component {
                    id: liveConsolePage
                    LiveConsolePage {
                        onClosed: stack.pop() // qmllint disable unqualified
                        onOpenDetail: row => stack.push(consoleDetailPage, { row: row }) // qmllint disable unqualified
                    }
                }
                Component {
                    id: portalPage
                    PortalShellView {
                        services: view.services // qmllint disable unqualified
                        role: view.gate.role // qmllint disable unqualified
                        onOpenStudy: courseId => stack.openStudyPage(courseId, "", 0)
                        onOpenArchive: stack.push(archivePage, { services: view.services }) // qmllint disable unqualified
                        onOpenLive: liveId => stack.push(liveRoomPage, { services: view.services, liveId: liveId })
                        onOpenConsoleDetail: row => stack.push(consoleDetailPage, { row: row })
                        onOpenLiveConsole: stack.push(liveConsolePage, { services: view.services }) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
