pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrano.Ui

// "资料": the account's materials; each opens through a short-lived link checked for
// this device.
SectionPage {
    id: section
    objectName: "materialsSection"
    required property AppServices services
    required property PortalShell shell

    eyebrow: "MATERIALS"
    title: "专属资料"
    subtitle: "讲义 · 真题 · 内部资讯"
    headerAction: RefreshButton {
        objectName: "refreshMaterialsButton"
        text: section.shell.materialRefresh.label
        busy: section.shell.materialRefresh.busy
        onClicked: section.shell.materialRefresh.trigger()
    }

    MaterialOpener {
        id: access
        services: section.services
    }

    MaterialList {
        id: materials
        catalogue: section.services.catalogue
    }

    PlaceholderCard {
        objectName: "materialsPlaceholder"
        visible: materials.count === 0
        glyph: "\ue873"
        title: "资料待同步"
        text: "课程资料导入后台后，会按手机号和课程权益展示在这里。"
        badge: "等待资料"
    }

    Repeater {
        model: materials
        InfoRow {
            id: material
            required property string materialId
            required title
            required property string detailLine
            objectName: "materialRow_" + materialId
            text: detailLine
            action: "查看"
            onActivated: access.open(material.materialId)
        }
    }
}
