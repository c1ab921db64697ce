pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// The sign-in screen: the brand panel and the form, side by side from a width of 900 and
// stacked below it. Every state and rule comes from the SignInForm.
Item {
    id: screen
    required property SignInForm form

    // The screen's own palette: its warm background, the dark brand card and the links.
    readonly property color backgroundStart: "#FFFCF4"
    readonly property color backgroundMiddle: "#F3E8D3"
    readonly property color backgroundEnd: "#E7D3A9"
    readonly property color brandCard: "#1F1A13"
    readonly property color link: "#1D5FD1"
    // The message line: green for a code that was sent, amber for everything else.
    readonly property color success: "#0C8F61"
    readonly property color warning: "#B45309"
    // Material Icons code points of the password toggle.
    readonly property string glyphShow: "\ue8f4"
    readonly property string glyphHide: "\ue8f5"

    readonly property bool wide: width >= 900
    readonly property real margin: 22

    Component.onCompleted: form.start()

    // The warm diagonal background, top left to bottom right.
    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            const gradient = context.createLinearGradient(0, 0, width, height)
            gradient.addColorStop(0.0, screen.backgroundStart)
            gradient.addColorStop(0.5, screen.backgroundMiddle)
            gradient.addColorStop(1.0, screen.backgroundEnd)
            context.fillStyle = gradient
            context.fillRect(0, 0, width, height)
        }
    }

    Flickable {
        id: scroller
        objectName: "signInScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: layout.height + 2 * screen.margin
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: layout
            objectName: "signInLayout"
            x: screen.margin
            y: screen.margin
            width: scroller.width - 2 * screen.margin
            height: screen.wide ? Math.max(implicitHeight, scroller.height - 2 * screen.margin)
                                : implicitHeight
            columns: screen.wide ? 2 : 1
            columnSpacing: 28
            rowSpacing: 18

            BrandPanel {
                objectName: "brandPanel"
                Layout.fillWidth: true
                Layout.fillHeight: screen.wide
                Layout.preferredWidth: screen.wide ? 11 : 1
            }
            FormCard {
                objectName: "signInForm"
                Layout.fillWidth: true
                Layout.fillHeight: screen.wide
                Layout.preferredWidth: screen.wide ? 9 : 1
            }
        }
    }

    AgreementDialog {
        id: userAgreement
        objectName: "userAgreementDialog"
        title: "用户服务协议"
        body: screen.form.userAgreementText
    }
    AgreementDialog {
        id: privacyPolicy
        objectName: "privacyPolicyDialog"
        title: "隐私政策"
        body: screen.form.privacyPolicyText
    }

    component BrandPanel: Rectangle {
        radius: 24
        color: screen.brandCard
        implicitHeight: brandColumn.implicitHeight + 64

        // The brand image over the card at 10 % opacity, cropped to cover it and clipped
        // to the card's rounded corners.
        Image {
            id: brandImage
            source: "qrc:/brand/logo.jpg"
            visible: false
        }
        Canvas {
            id: brandBackdrop
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            Connections {
                target: brandImage
                function onStatusChanged() { brandBackdrop.requestPaint() }
            }
            onPaint: {
                const context = getContext("2d")
                context.reset()
                if (brandImage.status !== Image.Ready)
                    return
                const imageWidth = brandImage.sourceSize.width
                const imageHeight = brandImage.sourceSize.height
                const scale = Math.max(width / imageWidth, height / imageHeight)
                const drawnWidth = imageWidth * scale
                const drawnHeight = imageHeight * scale
                context.beginPath()
                context.roundedRect(0, 0, width, height, 24, 24)
                context.clip()
                context.globalAlpha = 0.1
                context.drawImage(brandImage, (width - drawnWidth) / 2, (height - drawnHeight) / 2,
                                  drawnWidth, drawnHeight)
            }
        }

        ColumnLayout {
            id: brandColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 32
            spacing: 16

            RowLayout {
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 50
                    Layout.preferredHeight: 50
                    radius: 14
                    color: Theme.gold
                    clip: true
                    Image {
                        anchors.fill: parent
                        source: "qrc:/brand/logo.jpg"
                        fillMode: Image.PreserveAspectCrop
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "岚舟教育标志"
                    }
                }
                PlainLabel {
                    text: "岚舟教育"
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "岚舟教育学习端"
                color: "white"
                font.pixelSize: 36
                font.bold: true
                wrapMode: Text.Wrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "课程、直播、回放、资料与学习记录按手机号同步。"
                color: Qt.rgba(1, 1, 1, 0.78)
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["课程权限", "直播回放", "课程同步"]
                    Chip {
                        required property string modelData
                        text: modelData
                        implicitHeight: 30
                        horizontalPadding: 12
                        fill: Qt.rgba(1, 1, 1, 0.12)
                        outline: Qt.rgba(1, 1, 1, 0.28)
                        textColor: "white"
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    component FormCard: Rectangle {
        radius: 24
        color: Theme.card
        implicitHeight: form.implicitHeight + 56

        ColumnLayout {
            id: form
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 28
            spacing: 10

            PlainLabel {
                text: "安全登录"
                color: Theme.ink
                font.pixelSize: 26
                font.bold: true
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                text: "用下单手机号 + 密码登录，密码在小程序「我的」查看"
                color: Theme.inkSoft
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            PlainLabel {
                text: "账号（下单手机号）"
                color: Theme.ink
                font.weight: Font.DemiBold
            }
            TextField {
                id: phoneField
                objectName: "phoneField"
                Layout.fillWidth: true
                placeholderText: "下单时填写的手机号"
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhDialableCharactersOnly
                EnterKey.type: Qt.EnterKeyNext
                Accessible.name: "账号（下单手机号）"
                Component.onCompleted: text = screen.form.phone
                // The form keeps digits only, at most 11; the field shows what it kept.
                onTextEdited: {
                    screen.form.phone = text
                    if (text !== screen.form.phone)
                        text = screen.form.phone
                }
                onAccepted: passwordField.forceActiveFocus()
                Connections {
                    target: screen.form
                    function onPhoneChanged() {
                        if (phoneField.text !== screen.form.phone)
                            phoneField.text = screen.form.phone
                    }
                }
            }

            PlainLabel {
                Layout.topMargin: 4
                text: "密码"
                color: Theme.ink
                font.weight: Font.DemiBold
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                placeholderText: "小程序「我的」里查看到的密码"
                maximumLength: 32
                echoMode: screen.form.showPassword ? TextInput.Normal : TextInput.Password
                rightPadding: toggle.width + 8
                // Its accessible name: Qt Quick hides Accessible.name in password mode.
                readonly property string accessibleName: "密码"
                onTextEdited: screen.form.password = text
                onAccepted: screen.form.submit()

                ToolButton {
                    id: toggle
                    objectName: "passwordToggle"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.form.showPassword ? screen.glyphHide : screen.glyphShow
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: screen.form.passwordToggleTip
                    Accessible.name: screen.form.passwordToggleTip
                    onClicked: screen.form.showPassword = !screen.form.showPassword
                }
            }

            RowLayout {
                spacing: 0
                CheckBox {
                    objectName: "rememberBox"
                    checked: screen.form.remember
                    onToggled: screen.form.remember = checked
                    Accessible.name: "记住账号并保持登录"
                }
                PlainLabel {
                    text: "记住账号并保持登录"
                    color: Theme.ink
                    TapHandler {
                        onTapped: screen.form.remember = !screen.form.remember
                    }
                }
            }

            PlainLabel {
                objectName: "signInMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.form.message
                color: screen.form.messageKind === SignInForm.Success ? screen.success : screen.warning
                font.bold: true
                wrapMode: Text.Wrap
            }

            PillButton {
                objectName: "retryResumeButton"
                Layout.alignment: Qt.AlignLeft
                visible: screen.form.retryOffered
                enabled: !screen.form.busy
                filled: false
                leftPadding: 12
                rightPadding: 12
                text: "重试恢复登录（无需重输密码）"
                onClicked: screen.form.retryResume()
            }

            RowLayout {
                spacing: 0
                CheckBox {
                    objectName: "agreeBox"
                    checked: screen.form.agreed
                    onToggled: screen.form.agreed = checked
                    Accessible.name: "我已阅读并同意《用户协议》和《隐私政策》"
                }
                Flow {
                    Layout.fillWidth: true
                    PlainLabel { text: "我已阅读并同意"; color: Theme.ink }
                    PlainLabel {
                        objectName: "userAgreementLink"
                        text: "《用户协议》"
                        color: screen.link
                        font.bold: true
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        Accessible.onPressAction: userAgreement.open()
                        TapHandler { onTapped: userAgreement.open() }
                    }
                    PlainLabel { text: "和"; color: Theme.ink }
                    PlainLabel {
                        objectName: "privacyPolicyLink"
                        text: "《隐私政策》"
                        color: screen.link
                        font.bold: true
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        Accessible.onPressAction: privacyPolicy.open()
                        TapHandler { onTapped: privacyPolicy.open() }
                    }
                }
            }

            PillButton {
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: screen.form.submitLabel
                enabled: screen.form.canSubmit
                onClicked: screen.form.submit()
            }

            PlainLabel {
                objectName: "signInFooter"
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: screen.form.footer
                color: Theme.inkSoft
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
