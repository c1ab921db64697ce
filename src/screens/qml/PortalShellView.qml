import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The signed-in portal: the sections of the account's role in a dark side rail on wide
// windows and a bottom bar on narrow ones. Every section stays alive while hidden, so its
// scroll position and state survive switching.
//
// A Loader or the stack view creates this file's components. Qt 6.4 cannot create bound
// components there (pragma ComponentBehavior), so the lines that reach this file's ids
// from inside a component are exempt from qmllint's unqualified-access check.
Item {
    id: portal
    objectName: "portalShell"
    required property AppServices services
    // The PortalRoles.PortalRole, from the session gate.
    required property int role
    signal openStudy(string courseId)
    signal openLive(string liveId)
    signal openArchive()
    // Owner consoles: a row's detail page, and the live console.
    signal openConsoleDetail(var row)
    signal openLiveConsole()

    readonly property bool wide: width >= 900

    PortalShell {
        id: portalState
        role: portal.role
        catalogue: portal.services.catalogue
    }

    // One navigation entry: glyph over label, gold when selected. A tab button, so that it
    // reads as a page tab to assistive tools (Accessible.role does not hold on a button).
    component NavEntry: TabButton {
        id: entry
        required property string key
        required property string label
        required property string glyph
        required property int index
        readonly property bool selected: portalState.selectedIndex === index // qmllint disable unqualified
        property bool dark: true

        objectName: "nav_" + key
        text: label
        Accessible.name: label
        Accessible.selected: selected
        focusPolicy: Qt.StrongFocus
        onClicked: portalState.select(index) // qmllint disable unqualified

        background: Rectangle {
            radius: 14
            color: entry.selected ? (entry.dark ? Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.22)
                                                : Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.16))
                                  : (entry.hovered ? Qt.rgba(1, 1, 1, entry.dark ? 0.06 : 0) : "transparent")
            border.width: entry.visualFocus ? 2 : 0
            border.color: Theme.gold
        }
        // Glyph and label centred in the entry's whole height. (Padding computed from the
        // height would feed the entry's implicit height back into itself: a binding loop.)
        contentItem: Item {
            // The column's own size (no id inside a deferred contentItem; childrenRect would
            // follow the column's position and loop again).
            implicitWidth: children[0].implicitWidth
            implicitHeight: children[0].implicitHeight
            Column {
                anchors.centerIn: parent
                spacing: 2
                PlainLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: entry.glyph
                    font.family: Theme.iconFamily
                    font.pixelSize: 24
                    color: entry.selected ? Theme.gold : (entry.dark ? "#B9AE9C" : Theme.inkSoft)
                    Accessible.ignored: true
                }
                PlainLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: entry.label
                    font.pixelSize: 12
                    font.weight: entry.selected ? Font.Bold : Font.Normal
                    color: entry.selected ? (entry.dark ? "white" : Theme.ink) : (entry.dark ? "#B9AE9C" : Theme.inkSoft)
                }
            }
        }
    }

    Rectangle {
        id: rail
        objectName: "sideRail"
        visible: portal.wide
        width: 116
        height: parent.height
        color: "#16130E"

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 24
            anchors.bottomMargin: 24
            spacing: 8
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 18
                text: "岚舟教育"
                color: Theme.gold
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Repeater {
                model: portalState.sections
                NavEntry {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 84
                    implicitHeight: 64
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    StackLayout {
        id: pages
        objectName: "portalPages"
        anchors.left: portal.wide ? rail.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: portal.wide ? parent.bottom : bottomBar.top
        currentIndex: portalState.selectedIndex

        Repeater {
            model: portalState.sections
            Loader {
                id: sectionLoader
                required property string key
                required property string page
                objectName: "portalPage_" + key
                // qmllint disable unqualified
                sourceComponent: {
                    switch (page) {
                    case "": break
                    case "courses": return courseOpsPage
                    case "security": return securityPage
                    default: return consolePage
                    }
                    switch (key) {
                    case "learn": return learnPage
                    case "courses": return coursesPage
                    case "live": return livePage
                    case "materials": return materialsPage
                    default: return accountPage
                    }
                }
                // qmllint enable unqualified

                Component {
                    id: consolePage
                    ConsoleSection {
                        pageKey: sectionLoader.page // qmllint disable unqualified
                        onOpenDetail: row => portal.openConsoleDetail(row) // qmllint disable unqualified
                        onOpenLiveConsole: portal.openLiveConsole() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Component {
        id: learnPage
        LearnSection {
            services: portal.services // qmllint disable unqualified
            onOpenStudy: courseId => portal.openStudy(courseId)
        }
    }
    Component {
        id: coursesPage
        CoursesSection {
            services: portal.services // qmllint disable unqualified
            shell: portalState // qmllint disable unqualified
            onOpenStudy: courseId => portal.openStudy(courseId)
        }
    }
    Component {
        id: courseOpsPage
        CourseOpsSection {}
    }
    Component {
        id: securityPage
        SecuritySection {
            services: portal.services // qmllint disable unqualified
        }
    }
    Component {
        id: livePage
        LiveSection {
            services: portal.services // qmllint disable unqualified
            onOpenLive: liveId => portal.openLive(liveId)
            onOpenStudy: courseId => portal.openStudy(courseId)
        }
    }
    Component {
        id: materialsPage
        MaterialsSection {
            services: portal.services // qmllint disable unqualified
            shell: portalState // qmllint disable unqualified
        }
    }
    Component {
        id: accountPage
        AccountSection {
            services: portal.services // qmllint disable unqualified
            onOpenArchive: portal.openArchive() // qmllint disable unqualified
        }
    }
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        visible: !portal.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 58
        color: Theme.card
        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)
        }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 3
            spacing: 0
            Repeater {
                model: portalState.sections
                NavEntry {
                    dark: false
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }
}
