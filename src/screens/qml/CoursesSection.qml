pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// "课程": every course of the account with its progress and a way into its lessons.
SectionPage {
    id: section
    objectName: "coursesSection"
    required property AppServices services
    required property PortalShell shell
    signal openStudy(string courseId)

    eyebrow: "MY COURSES"
    title: "我的课程"
    subtitle: "课程 · 进度"
    headerAction: RefreshButton {
        objectName: "refreshCoursesButton"
        text: section.shell.courseRefresh.label
        busy: section.shell.courseRefresh.busy
        onClicked: section.shell.courseRefresh.trigger()
    }

    CourseList {
        id: courses
        catalogue: section.services.catalogue
    }

    PlaceholderCard {
        objectName: "coursesPlaceholder"
        visible: courses.count === 0
        glyph: "\ue865"
        title: "等待课程权益同步"
        text: "老师授权或权益同步完成后，将自动同步到当前账号。"
        badge: "返回学习"
    }

    Repeater {
        model: courses
        CardFrame {
            id: course
            required property string courseId
            required property string displayTitle
            required property string courseLabel
            required property real progress
            required property string progressText
            objectName: "courseCard_" + course.courseId
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                PlainLabel {
                    objectName: "courseCardTitle"
                    Layout.fillWidth: true
                    text: course.displayTitle
                    color: Theme.ink
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Badge {
                    Layout.alignment: Qt.AlignTop
                    text: "已授权"
                }
            }
            PlainLabel {
                objectName: "courseCardLabel"
                Layout.fillWidth: true
                visible: text.length > 0
                text: course.courseLabel
                color: Theme.inkSoft
                font.pixelSize: 13
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                CourseProgress {
                    Layout.fillWidth: true
                    value: course.progress
                    text: course.progressText
                }
                PillButton {
                    objectName: "enterPlayButton_" + course.courseId
                    Layout.alignment: Qt.AlignBottom
                    text: "进入播放"
                    Accessible.name: "进入播放 " + course.displayTitle
                    onClicked: section.openStudy(course.courseId)
                }
            }
        }
    }
}
