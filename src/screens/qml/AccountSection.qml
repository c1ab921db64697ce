pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Veltrano.Ui

// "我的": who is signed in on which device, the school service groups, the class ranking,
// the version with the update check, sign-out and account deletion.
SectionPage {
    id: section
    objectName: "accountSection"
    required property AppServices services

    signal openArchive()

    eyebrow: "ACCOUNT"
    title: "我的账号"
    subtitle: "手机号 · 设备 · 课程"

    AccountPage {
        id: page
        services: section.services
    }

    HeroCard {
        objectName: "accountHeader"
        padding: 20
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: 26
                color: Qt.rgba(0xB8 / 255, 0x91 / 255, 0x49 / 255, 0.3)
                PlainLabel {
                    anchors.centerIn: parent
                    text: "\ue7fd"
                    font.family: Theme.iconFamily
                    font.pixelSize: 28
                    color: "#E9D3A5"
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                PlainLabel {
                    text: "我的学习账号"
                    color: "white"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                }
                PlainLabel {
                    text: "岚舟教育 · 学员端"
                    color: "#E9D3A5"
                    font.pixelSize: 13
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: "课程与学习记录按账号授权同步"
                    color: "#D9CDB6"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    InfoRow {
        objectName: "archiveRow"
        title: "学习档案"
        text: "播放页收藏的画面与笔记，点开跳回原课重看"
        action: "查看"
        onActivated: section.openArchive()
    }

    InfoRow {
        objectName: "deviceRow"
        title: "授权设备"
        text: page.deviceText
        badge: page.deviceBadge
    }

    InfoRow {
        objectName: "serviceGroupRow"
        visible: page.hasServiceGroups
        title: "院校服务群"
        text: page.serviceGroupText
        action: "查看"
        onActivated: groupSheet.open()
    }

    InfoRow {
        objectName: "rankingRow"
        visible: page.rankingShown
        title: "班级学习排名"
        text: page.rankingText
        badge: "已同步"
    }

    InfoRow {
        objectName: "versionRow"
        title: "版本与备案"
        text: page.versionText
        action: "检查更新"
        onActivated: page.checkForUpdate()
    }

    PillButton {
        objectName: "signOutButton"
        Layout.fillWidth: true
        Layout.topMargin: 6
        filled: false
        tonal: true
        text: "退出登录"
        onClicked: page.signOut()
    }

    Button {
        objectName: "deleteAccountButton"
        Layout.alignment: Qt.AlignHCenter
        flat: true
        enabled: !page.deleting
        text: "注销账号"
        Material.foreground: Theme.error
        font.pixelSize: 14
        Accessible.name: text
        onClicked: deletionDialog.ask()
    }

    ServiceGroupSheet {
        id: groupSheet
        groups: page.serviceGroups
        onCopyRequested: qqGroup => page.copyGroupNumber(qqGroup)
    }

    AccountDeletionDialog {
        id: deletionDialog
        onConfirmed: password => page.confirmDeletion(password)
    }
}
