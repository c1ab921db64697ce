import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// The course operations console: the scope, the "新增课程" form and the course list. The
// form and the list are this page's own: "发布" adds a row here and sends nothing.
ConsolePage {
    id: section
    objectName: "coursesConsole"
    tag: content.tag
    title: content.title
    subtitle: content.subtitle

    ConsolePageContent {
        id: content
        page: "courses"
    }
    CourseOperations { id: ops }

    // A field with its caption above it.
    component FormField: ColumnLayout {
        id: field
        property alias caption: captionLabel.text
        property string value
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 4
        PlainLabel {
            id: captionLabel
            color: Theme.inkSoft
            font.pixelSize: 13
        }
        TextField {
            id: input
            objectName: field.objectName + "Input"
            Layout.fillWidth: true
            selectByMouse: true
            text: field.value
            Accessible.name: field.caption
            onTextEdited: field.edited(text)
        }
    }

    // A drop-down with its caption above it.
    component FormChoice: ColumnLayout {
        id: choice
        property alias caption: choiceLabel.text
        property var choices: []
        property int currentIndex: -1
        // The id of the entry the user picked.
        signal chosen(string id)
        Layout.fillWidth: true
        spacing: 4
        PlainLabel {
            id: choiceLabel
            color: Theme.inkSoft
            font.pixelSize: 13
        }
        ComboBox {
            id: box
            objectName: choice.objectName + "Box"
            Layout.fillWidth: true
            model: choice.choices
            currentIndex: choice.currentIndex
            textRole: "name"
            Material.background: Theme.page // a filled field on the white card
            valueRole: "id"
            Accessible.name: choice.caption
            onActivated: index => choice.chosen(valueAt(index))
        }
    }

    CardFrame {
        objectName: "scopeCard"
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainLabel {
                text: "\ue80c"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.gold
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "scopeText"
                Layout.fillWidth: true
                text: ops.scopeText
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Badge { text: "范围" }
        }
    }

    CardFrame {
        objectName: "newCourseCard"
        spacing: 12
        PlainLabel {
            text: "新增课程"
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        FormField {
            objectName: "courseNameField"
            caption: "课程名称"
            value: ops.courseName
            onEdited: text => ops.courseName = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            FormField {
                objectName: "teacherField"
                caption: "主讲"
                value: ops.teacher
                onEdited: text => ops.teacher = text
            }
            FormField {
                objectName: "timeField"
                caption: "时间"
                value: ops.timeText
                onEdited: text => ops.timeText = text
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: section.availableWidth >= 620 ? 2 : 1
            columnSpacing: 12
            rowSpacing: 12
            FormChoice {
                objectName: "schoolChoice"
                caption: "学校"
                choices: ops.schools
                currentIndex: ops.schoolIndex
                onChosen: id => ops.chooseSchool(id)
            }
            FormChoice {
                objectName: "classChoice"
                caption: "班级"
                choices: ops.classes
                currentIndex: ops.classIndex
                onChosen: id => ops.chooseClass(id)
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ops.kinds
                ChoiceChip {
                    required property var modelData
                    objectName: "kindChip_" + modelData.key
                    text: modelData.label
                    selected: ops.kind === modelData.key // qmllint disable unqualified
                    onClicked: ops.chooseKind(modelData.key) // qmllint disable unqualified
                }
            }
        }
        PillButton {
            objectName: "publishCourseButton"
            Layout.fillWidth: true
            text: "发布"
            onClicked: ops.publish()
        }
    }

    PlainLabel {
        Layout.topMargin: 6
        text: "课程列表"
        color: Theme.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    Repeater {
        model: ops.courses
        CardFrame {
            id: courseRow
            required property var modelData
            objectName: "courseOpsRow"
            padding: 14
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    implicitWidth: 42
                    implicitHeight: 42
                    radius: 12
                    color: Theme.page
                    PlainLabel {
                        anchors.centerIn: parent
                        text: courseRow.modelData.glyph
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.gold
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    PlainLabel {
                        objectName: "courseOpsTitle"
                        Layout.fillWidth: true
                        text: courseRow.modelData.title
                        color: Theme.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    PlainLabel {
                        objectName: "courseOpsLine"
                        Layout.fillWidth: true
                        text: courseRow.modelData.line
                        color: Theme.inkSoft
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
                Badge { text: courseRow.modelData.kindLabel }
            }
        }
    }
}
