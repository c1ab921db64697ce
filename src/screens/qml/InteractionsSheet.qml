import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The interactions sheet opened from the stage's chip: the lesson's discussion with its own
// two composers, in a modal sheet from the bottom that the handle drags between 48 % and
// 94 % of the window height, starting at 76 %, at most 720 wide. Its fields start empty at
// every opening and go with it.
Popup {
    id: sheet
    objectName: "interactionsSheet"
    // The LessonInteractions of the page.
    required property LessonInteractions interactions

    readonly property real hostHeight: parent ? parent.height : 0
    property real share: 0.76

    modal: true
    padding: 0
    width: Math.min(720, parent ? parent.width : 720)
    height: hostHeight * share
    x: parent ? (parent.width - width) / 2 : 0
    // Above an on-screen keyboard. qmllint 6.4 knows Qt.inputMethod only as a QObject.
    y: hostHeight - height - (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height + 12 : 0) // qmllint disable
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: share = 0.76

    background: Rectangle { radius: 20; color: Theme.page }

    contentItem: Loader {
        // Built at every opening, so the composers start empty and close with the sheet.
        active: sheet.visible
        sourceComponent: ColumnLayout {
            spacing: 8
            Rectangle {
                objectName: "sheetHandle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                implicitWidth: 44
                implicitHeight: 5
                radius: 3
                color: "#D8CFBF"
                DragHandler {
                    target: null
                    yAxis.enabled: true
                    xAxis.enabled: false
                    property real startShare
                    onActiveChanged: if (active) startShare = sheet.share // qmllint disable unqualified
                    onTranslationChanged: sheet.share = Math.max(0.48, Math.min(0.94, startShare - translation.y / Math.max(1, sheet.hostHeight))) // qmllint disable unqualified
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                spacing: 10
                PlainLabel { text: "\ue0b7"; font.family: Theme.iconFamily; font.pixelSize: 22; color: Theme.gold; Accessible.ignored: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel { text: "课堂互动"; font.weight: Font.Bold; font.pixelSize: 16 }
                    PlainLabel {
                        objectName: "sheetLessonTitle"
                        Layout.fillWidth: true
                        text: sheet.interactions.lessonTitle // qmllint disable unqualified
                        color: Theme.inkSoft
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Chip {
                    objectName: "sheetCount"
                    text: sheet.interactions.countText // qmllint disable unqualified
                    fill: "#F1E4C8"
                    textColor: Theme.ink
                }
                ToolButton {
                    objectName: "sheetClose"
                    text: "\ue5cd"
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    Accessible.name: "关闭"
                    onClicked: sheet.close() // qmllint disable unqualified
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: sheet.interactions.loading // qmllint disable unqualified
                indeterminate: true
            }
            DiscussionList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 16
                interactions: sheet.interactions // qmllint disable unqualified
                onPosted: forceActiveFocus()
            }
        }
    }
}
