pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// "学习": the course to continue, a summary of the account's courses with the first
// lessons, and the class ranking.
SectionPage {
    id: section
    objectName: "learnSection"
    required property AppServices services
    signal openStudy(string courseId)

    readonly property courseCard firstCourse: courses.continueCourse

    CourseList {
        id: courses
        catalogue: section.services.catalogue
    }

    eyebrow: "STUDENT PORTAL"
    title: "继续学习"
    subtitle: "课程 · 直播 · 资料 · 账号安全"

    PlaceholderCard {
        objectName: "continuePlaceholder"
        visible: !section.firstCourse.present
        glyph: "\ue80c"
        title: "学习空间待授权"
        text: "老师授权或权益同步后，课程、直播、资料与学习记录会自动进入当前账号。"
        badge: "等待同步"
    }

    CardFrame {
        objectName: "continueCard"
        visible: section.firstCourse.present
        spacing: 12
        PlainLabel {
            objectName: "continueTitle"
            Layout.fillWidth: true
            text: section.firstCourse.displayTitle
            color: Theme.ink
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        PlainLabel {
            objectName: "continueLabel"
            Layout.fillWidth: true
            visible: text.length > 0
            text: section.firstCourse.courseLabel
            color: Theme.inkSoft
            font.pixelSize: 13
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        CourseProgress {
            Layout.fillWidth: true
            value: section.firstCourse.progress
            text: section.firstCourse.progressText
        }
        PillButton {
            objectName: "continueButton"
            text: "继续学习"
            onClicked: section.openStudy(section.firstCourse.courseId)
        }
    }

    PlaceholderCard {
        objectName: "summaryPlaceholder"
        visible: !section.firstCourse.present
        glyph: "\ue865"
        title: "课程权益待同步"
        text: "手机号绑定后，课程权益会自动同步到学习页。"
        badge: "查看课程"
    }

    RowLayout {
        objectName: "summaryFigures"
        visible: section.firstCourse.present
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: section.firstCourse.present ? [
                { name: "courseCount", caption: "已授权课程", value: String(courses.count) },
                { name: "currentClass", caption: "当前班级", value: section.firstCourse.displayTitle },
                { name: "progress", caption: "学习进度", value: section.firstCourse.progressPercent }
            ] : []
            FigureCard {
                required property var modelData
                name: modelData.name
                caption: modelData.caption
                value: modelData.value
            }
        }
    }

    PlainLabel {
        visible: section.firstCourse.present
        text: "继续学习"
        color: Theme.ink
        font.pixelSize: 17
        font.weight: Font.Bold
    }

    CardFrame {
        objectName: "lessonPreview"
        visible: section.firstCourse.present
        padding: 8
        spacing: 0
        Repeater {
            model: courses.continueLessons
            RowLayout {
                id: lessonLine
                required property string timeText
                required property string title
                required property int index
                objectName: "lessonPreviewRow_" + index
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 12
                PlainLabel {
                    objectName: "lessonPreviewTime"
                    Layout.preferredWidth: 64
                    text: lessonLine.timeText
                    color: Theme.gold
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                PlainLabel {
                    objectName: "lessonPreviewTitle"
                    Layout.fillWidth: true
                    text: lessonLine.title
                    color: Theme.ink
                    font.pixelSize: 14
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    RankingCard {
        objectName: "rankingCard"
        visible: section.firstCourse.present
        Layout.fillWidth: true
        stats: section.services.classLearning
        courseTitle: section.firstCourse.displayTitle
    }
}
