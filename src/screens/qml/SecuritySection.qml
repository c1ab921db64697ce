import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The owners' security console: the account card, the platform matrix, the watermark
// policy editor and sign-out (owners have no account page).
ConsolePage {
    id: section
    objectName: "securityConsole"
    required property AppServices services
    tag: content.tag
    title: content.title
    subtitle: content.subtitle

    ConsolePageContent {
        id: content
        page: "security"
    }

    HeroCard {
        objectName: "ownerAccountCard"
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            PlainLabel {
                Layout.alignment: Qt.AlignTop
                text: Theme.glyphShield
                font.family: Theme.iconFamily
                font.pixelSize: 30
                color: Theme.gold
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel {
                    Layout.fillWidth: true
                    text: content.accountTitle
                    color: "white"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: content.accountText
                    color: "#E9D3A5"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: content.accountLine
                    color: "#D9CDB6"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    CardFrame {
        objectName: "securityMatrix"
        spacing: 12
        PlainLabel {
            text: "多端安全矩阵"
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Repeater {
            model: content.matrix
            ColumnLayout {
                id: platformLine
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: platformLine.modelData.platform
                    color: Theme.ink
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                PlainLabel {
                    objectName: "matrixFacts"
                    Layout.fillWidth: true
                    text: platformLine.modelData.facts
                    color: Theme.inkSoft
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    PolicyEditorCard {
        services: section.services
    }

    PillButton {
        objectName: "ownerSignOutButton"
        Layout.fillWidth: true
        filled: false
        tonal: true
        text: "退出登录"
        onClicked: section.services.sessionGate.requestSignOut()
    }
}
