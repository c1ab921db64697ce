pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Asks for the password before the account is deleted. Only "确认注销" confirms;
// "取消", Escape and clicking outside leave everything as it was.
Dialog {
    id: dialog
    objectName: "accountDeletionDialog"
    signal confirmed(string password)

    function ask() {
        passwordField.text = ""
        open()
        passwordField.forceActiveFocus()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "注销账号"

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        PlainLabel {
            objectName: "deletionText"
            Layout.fillWidth: true
            text: "注销后将清除你的登录凭证与个人信息,且无法再用本账号登录。请输入密码确认。"
            wrapMode: Text.Wrap
            color: Theme.inkSoft
            font.pixelSize: 14
        }
        TextField {
            id: passwordField
            objectName: "deletionPassword"
            Layout.fillWidth: true
            placeholderText: "账号密码"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            Accessible.name: "账号密码"
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        topPadding: 0
        PillButton {
            objectName: "deletionConfirm"
            text: "确认注销"
            fillColor: Theme.error
            onClicked: {
                const password = passwordField.text
                passwordField.text = ""
                dialog.close()
                dialog.confirmed(password)
            }
        }
        PillButton {
            objectName: "deletionCancel"
            filled: false
            text: "取消"
            onClicked: dialog.close()
        }
    }
}
