import QtQuick
import QtQuick.Layouts
import Veltrano.Ui

// Under the stage in the wide arrangement: the lesson that plays, where it stands in the
// course, and the way to the playable lesson before or after it.
Rectangle {
    id: card
    objectName: "nowPlayingCard"

    required property StudySession session
    readonly property StudyPanel study: session.panel

    implicitHeight: row.implicitHeight + 28
    radius: 18
    color: Theme.card
    border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.08)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 18
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainLabel {
                objectName: "nowPlayingTitle"
                Layout.fillWidth: true
                text: card.session.player.lessonTitle
                color: Theme.ink
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainLabel {
                objectName: "nowPlayingPlace"
                Layout.fillWidth: true
                text: card.study.lessonPlaceText + " · " + card.study.teacherName
                color: Theme.inkSoft
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        PillButton {
            objectName: "previousLessonButton"
            filled: false
            tonal: true
            text: "上一节"
            // Reached with Tab; a click leaves the keys with the page.
            focusPolicy: Qt.TabFocus
            enabled: card.study.previousLesson >= 0
            onClicked: card.study.selectLesson(card.study.previousLesson)
        }
        PillButton {
            objectName: "nextLessonButton"
            text: "下一节"
            focusPolicy: Qt.TabFocus
            enabled: card.study.nextLesson >= 0
            onClicked: card.study.selectLesson(card.study.nextLesson)
        }
    }
}
