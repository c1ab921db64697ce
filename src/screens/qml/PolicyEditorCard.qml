import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The watermark policy editor: every control replaces the current policy at once, so every
// open watermark follows the edit. It shows the policy and keeps nothing of its own.
CardFrame {
    id: card
    objectName: "policyEditor"
    required property AppServices services
    spacing: 14

    WatermarkPolicyEditor {
        id: editor
        services: card.services
    }

    // A small tile with a caption and a value.
    component InfoTile: Rectangle {
        id: info
        property string caption
        property string value
        Layout.fillWidth: true
        implicitHeight: infoColumn.implicitHeight + 24
        radius: 12
        color: Theme.page
        Accessible.role: Accessible.StaticText
        Accessible.name: caption + " " + value
        ColumnLayout {
            id: infoColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 2
            PlainLabel {
                text: info.caption
                color: Theme.inkSoft
                font.pixelSize: 12
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "infoValue"
                Layout.fillWidth: true
                text: info.value
                color: Theme.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }

    // A switch with its title and an optional line under it.
    component SwitchRow: RowLayout {
        id: switchRow
        property string title
        property string subtitle
        property alias checked: toggle.checked
        signal toggled(bool checked)
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            // Filling labels let the column take the free width, so the switch sits at the
            // row's right edge: a column never grows past its widest non-filling child.
            PlainLabel {
                Layout.fillWidth: true
                text: switchRow.title
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: switchRow.subtitle
                color: Theme.inkSoft
                font.pixelSize: 12
            }
        }
        Switch {
            id: toggle
            objectName: switchRow.objectName + "Control"
            padding: 4
            // The style sizes the control for its label; this one has none, only the indicator.
            implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding
            Accessible.name: switchRow.title
            onToggled: switchRow.toggled(checked)
            // Drawn here: the style's handle relies on an elevation effect that the software
            // renderer does not draw.
            indicator: Rectangle {
                implicitWidth: 48
                implicitHeight: 28
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: height / 2
                color: toggle.checked ? Theme.gold : "#D8D0C2"
                border.color: Theme.ink
                border.width: toggle.visualFocus ? 2 : 0
                Rectangle {
                    x: toggle.checked ? parent.width - width - 3 : 3
                    y: 3
                    width: 22
                    height: 22
                    radius: 11
                    color: "white"
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
            contentItem: Item {}
        }
    }

    // A stepper: minus, the value, plus.
    component Stepper: Rectangle {
        id: stepper
        property string caption
        property string value
        signal stepped(int direction)
        Layout.fillWidth: true
        implicitHeight: stepColumn.implicitHeight + 24
        radius: 12
        color: Theme.page
        ColumnLayout {
            id: stepColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            PlainLabel {
                text: stepper.caption
                color: Theme.inkSoft
                font.pixelSize: 12
            }
            RowLayout {
                Layout.fillWidth: true
                RoundButton {
                    objectName: "stepDown"
                    text: "−"
                    flat: true
                    Accessible.name: stepper.caption + " 减少"
                    onClicked: stepper.stepped(-1)
                }
                PlainLabel {
                    objectName: "stepValue"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: stepper.value
                    color: Theme.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                RoundButton {
                    objectName: "stepUp"
                    text: "+"
                    flat: true
                    Accessible.name: stepper.caption + " 增加"
                    onClicked: stepper.stepped(1)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        PlainLabel {
            Layout.fillWidth: true
            text: "云端水印策略"
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Badge {
            objectName: "scopeChip"
            text: editor.scopeChip
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        InfoTile {
            objectName: "policyIdTile"
            caption: "策略编号"
            value: editor.policyId
        }
        InfoTile {
            objectName: "publishedTile"
            caption: "最近发布"
            value: editor.publishedText
        }
    }

    SwitchRow {
        objectName: "enabledSwitch"
        title: "动态水印"
        subtitle: "播放端实时同步"
        checked: editor.watermarkEnabled
        onToggled: checked => editor.setWatermarkEnabled(checked)
    }
    SwitchRow {
        objectName: "badgeSwitch"
        title: "右下角身份胶囊"
        checked: editor.showBadge
        onToggled: checked => editor.setShowBadge(checked)
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: editor.scopeLabels
            ChoiceChip {
                required property string modelData
                required property int index
                objectName: "scopeChoice_" + index
                text: modelData
                selected: editor.scopeIndex === index // qmllint disable unqualified
                onClicked: editor.setScopeIndex(index) // qmllint disable unqualified
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        PlainLabel {
            objectName: "opacityLabel"
            text: editor.opacityLabel
            color: Theme.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Slider {
                id: opacitySlider
                objectName: "opacitySlider"
                Layout.fillWidth: true
                from: editor.sliderFrom
                to: editor.sliderTo
                stepSize: editor.sliderStep
                snapMode: Slider.SnapAlways
                value: editor.sliderValue
                Accessible.name: "透明度"
                onMoved: editor.setOpacity(value)
            }
            PlainLabel {
                objectName: "opacitySliderLabel"
                Layout.minimumWidth: 48
                horizontalAlignment: Text.AlignRight
                text: editor.sliderLabel
                color: Theme.inkSoft
                font.pixelSize: 13
            }
        }
    }

    RowLayout {
        spacing: 10
        Rectangle {
            objectName: "colorSwatch"
            implicitWidth: 28
            implicitHeight: 28
            radius: 8
            color: editor.colorName
            border.color: Qt.rgba(0x14 / 255, 0x11 / 255, 0x0D / 255, 0.16)
            Accessible.ignored: true
        }
        PlainLabel {
            objectName: "colorText"
            text: editor.colorName
            color: Theme.ink
            font.pixelSize: 14
            font.family: "monospace"
            Accessible.name: "水印颜色 " + text
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: ["轻密度", "中密度", "强密度"]
            ChoiceChip {
                required property string modelData
                required property int index
                objectName: "densityChoice_" + (index + 1)
                text: modelData
                selected: editor.density === index + 1 // qmllint disable unqualified
                onClicked: editor.setDensity(index + 1) // qmllint disable unqualified
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        ChoiceChip {
            objectName: "phoneFilter"
            text: "手机号"
            selected: editor.showPhone
            onClicked: editor.setShowPhone(!editor.showPhone)
        }
        ChoiceChip {
            objectName: "deviceFilter"
            text: "设备码"
            selected: editor.showDevice
            onClicked: editor.setShowDevice(!editor.showDevice)
        }
        ChoiceChip {
            objectName: "timeFilter"
            text: "时间戳"
            selected: editor.showTime
            onClicked: editor.setShowTime(!editor.showTime)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Stepper {
            objectName: "seekStepper"
            caption: "快退快进"
            value: editor.seekStepText
            onStepped: direction => editor.stepSeek(direction)
        }
        Stepper {
            objectName: "rateStepper"
            caption: "长按倍速"
            value: editor.longPressRateText
            onStepped: direction => editor.stepLongPressRate(direction)
        }
    }

    PillButton {
        objectName: "publishPolicyButton"
        Layout.fillWidth: true
        text: "发布策略"
        onClicked: editor.publish()
    }
}
