pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A course's progress: the bar and "学习进度 N%".
ColumnLayout {
    id: progress
    // 0 to 1, and its text ("学习进度 42%").
    required property real value
    required property string text
    spacing: 6

    ProgressBar {
        objectName: "courseProgressBar"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: progress.value
        Accessible.name: progressText.text
    }
    PlainLabel {
        id: progressText
        objectName: "courseProgressText"
        text: progress.text
        color: Theme.inkSoft
        font.pixelSize: 13
    }
}
