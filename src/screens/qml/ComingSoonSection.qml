pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// An owner section that is not built yet: its frame and an honest placeholder. The
// security section also offers sign-out, since owners have no account page.
SectionPage {
    id: section
    required property AppServices services
    required property string label
    property bool offersSignOut: false

    eyebrow: "OWNER CONSOLE"
    title: label
    subtitle: "管理端功能建设中"

    PlaceholderCard {
        objectName: "comingSoon"
        glyph: "\ue869"
        title: section.label + " 即将开放"
        text: "该管理模块正在建设中，开放后将自动出现在这里。"
        badge: "敬请期待"
    }

    PillButton {
        objectName: "ownerSignOutButton"
        visible: section.offersSignOut
        filled: false
        text: "退出登录"
        onClicked: section.services.sessionGate.requestSignOut()
    }
}
