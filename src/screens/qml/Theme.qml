pragma Singleton
import QtQuick

// Colours, type and glyphs shared by every screen.
QtObject {
    readonly property color gold: "#B89149"
    readonly property color page: "#F7F3EA"
    readonly property color ink: "#14110D"
    readonly property color inkSoft: "#5C5347"
    readonly property color card: "#FFFFFF"
    readonly property color shield: "#0D0B08"
    readonly property color bannerCard: Qt.rgba(0x16 / 255, 0x12 / 255, 0x0B / 255, 0.93)
    readonly property color error: "#B3261E"

    readonly property string fontFamily: "PingFang SC"
    readonly property string iconFamily: "Material Icons"

    // Material Icons code points
    readonly property string glyphShield: "\ue32a"
    readonly property string glyphUpdate: "\ue923"
    readonly property string glyphMaintenance: "\ue869"
    readonly property string glyphDelete: "\ue872"
    // The empty learning archive: a stack of pictures.
    readonly property string glyphArchiveEmpty: "\ue413"
}
