import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// The learning archive: the account's bookmarks and cloud captures, newest first and grouped
// by lesson. Pull the list down (or press reload) to load again; a card reopens its lesson
// at the saved point; the bin deletes it after a confirmation.
Page {
    id: view
    objectName: "learningArchivePage"

    required property AppServices services

    signal closed()
    signal openStudyPage(string courseId, string lessonId, real positionMs)

    ArchivePage {
        id: archive
        services: view.services
        onStudyPageRequested: (courseId, lessonId, positionMs) => view.openStudyPage(courseId, lessonId, positionMs)
    }

    Shortcut {
        enabled: view.visible
        sequence: "Escape"
        onActivated: view.closed()
    }
    Shortcut {
        enabled: view.visible
        sequence: "F5"
        onActivated: archive.reload()
    }

    background: Rectangle { color: Theme.page }

    header: ToolBar {
        Material.background: Theme.page
        Material.foreground: Theme.ink
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 16
            spacing: 8
            ToolButton {
                objectName: "archiveBackButton"
                text: "\ue5e0"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                Accessible.name: "返回"
                onClicked: view.closed()
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "学习档案"
                color: Theme.ink
                font.pixelSize: 19
                font.weight: Font.Bold
            }
            RefreshButton {
                objectName: "archiveReloadButton"
                text: archive.reloadLabel
                busy: archive.loading
                onClicked: archive.reload()
            }
        }
    }

    BusyIndicator {
        objectName: "archiveBusy"
        anchors.centerIn: parent
        running: archive.loading
        visible: running
    }

    ListView {
        id: list
        objectName: "archiveList"
        anchors.fill: parent
        anchors.margins: 16
        visible: !archive.loading
        spacing: 10
        clip: true
        model: archive.items
        boundsBehavior: Flickable.DragOverBounds
        // Pulled down beyond the top and let go: load again.
        onDragEnded: {
            if (contentY < originY - 64)
                archive.reload()
        }

        section.property: "groupTitle"
        section.delegate: PlainLabel {
            required property string section
            width: ListView.view.width
            topPadding: 10
            bottomPadding: 2
            text: section
            color: Theme.ink
            font.pixelSize: 15
            font.weight: Font.Black
            elide: Text.ElideRight
        }

        delegate: ItemDelegate {
            id: card
            required property int index
            required property string title
            required property string detail
            required property string timeCode
            required property bool canDelete

            objectName: "archiveCard" + index
            width: ListView.view.width
            padding: 12
            Accessible.name: title + " " + timeCode
            onClicked: archive.open(index) // qmllint disable unqualified
            background: Rectangle {
                radius: 16
                color: "#FEFCF7"
                border.width: card.visualFocus ? 2 : 1
                border.color: card.visualFocus ? Theme.gold : "#E8E1D5"
            }
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 12
                    color: "#F1E4C8"
                    PlainLabel {
                        objectName: "archiveTimeCode"
                        anchors.centerIn: parent
                        text: card.timeCode
                        color: Theme.gold
                        font.pixelSize: 11
                        font.weight: Font.Black
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    PlainLabel {
                        objectName: "archiveTitle"
                        Layout.fillWidth: true
                        text: card.title
                        color: Theme.ink
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: card.detail
                        color: Theme.inkSoft
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                ToolButton {
                    objectName: "archiveDelete" + card.index
                    text: Theme.glyphDelete
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    enabled: card.canDelete
                    Accessible.name: "删除"
                    onClicked: archive.remove(card.index) // qmllint disable unqualified
                }
            }
        }
    }

    ColumnLayout {
        objectName: "archiveEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: !archive.loading && list.count === 0
        spacing: 12
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: Theme.glyphArchiveEmpty
            font.family: Theme.iconFamily
            font.pixelSize: 52
            color: "#9E9689"
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "archiveMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: archive.message
            color: Theme.inkSoft
            font.pixelSize: 14
        }
    }

    CloudCaptureView {
        capture: archive.captureDialog
    }
}
