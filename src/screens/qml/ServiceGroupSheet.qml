pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// A bottom sheet listing the school service groups, each with a button that copies its
// QQ group number.
Drawer {
    id: sheet
    objectName: "serviceGroupSheet"
    // Rows of title, summary and qqGroup.
    required property ServiceGroupList groups
    signal copyRequested(string qqGroup)

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(content.implicitHeight + 48, (parent ? parent.height : 600) * 0.8)
    modal: true
    interactive: visible

    background: Rectangle {
        color: Theme.page
        radius: 20
        Rectangle { // squares the lower corners
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            color: parent.color
        }
    }

    ScrollView {
        anchors.fill: parent
        anchors.margins: 24
        contentWidth: availableWidth
        ColumnLayout {
            id: content
            width: Math.min(parent.width, 720)
            x: (parent.width - width) / 2
            spacing: 10
            PlainLabel {
                text: "院校服务"
                color: Theme.ink
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Repeater {
                model: sheet.groups
                CardFrame {
                    id: group
                    required property string title
                    required property string summary
                    required property string qqGroup
                    required property int index
                    objectName: "serviceGroup_" + index
                    padding: 14
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            PlainLabel {
                                objectName: "serviceGroupTitle"
                                Layout.fillWidth: true
                                text: group.title
                                color: Theme.ink
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            PlainLabel {
                                objectName: "serviceGroupSummary"
                                Layout.fillWidth: true
                                text: group.summary
                                color: Theme.inkSoft
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                        }
                        PillButton {
                            objectName: "copyGroupButton"
                            visible: group.qqGroup.length > 0
                            filled: false
                            implicitHeight: 36
                            text: "复制群号"
                            Accessible.name: "复制群号 " + group.title
                            onClicked: sheet.copyRequested(group.qqGroup)
                        }
                    }
                }
            }
        }
    }
}
