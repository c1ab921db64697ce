pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A course's progress: the bar and "学习进度 N%".
ColumnLayout {
    id: progress
    // The course map of the catalogue.
    property var course
    spacing: 6

    ProgressBar {
        objectName: "courseProgressBar"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: progress.course ? progress.course.progress : 0
        Accessible.name: progressText.text
    }
    PlainLabel {
        id: progressText
        objectName: "courseProgressText"
        text: progress.course ? progress.course.progressText : ""
        color: Theme.inkSoft
        font.pixelSize: 13
    }
}
